#include "cli/undo_file_stretches.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/host/file_replacement.h"
#include "workers/undo_file.h"

namespace disktest::cli {

platform::Status UndoFileStretches::Keep(std::int64_t deviceBytes, std::int64_t offset,
                                         std::span<const std::byte> bytes) {
  std::vector<std::byte> file = UndoHeader({target_, deviceBytes});
  const std::vector<std::byte> record = UndoRecord(offset, bytes);
  file.insert(file.end(), record.begin(), record.end());
  const auto failure = linux_host::ReplaceFile(
      path_, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  if (!failure) return platform::Done{};
  // Something other than a file of the user's own stands at the name now: it is left alone.
  if (failure->kind != linux_host::FileReplacementFailure::Kind::System) {
    return platform::ErrorOfErrno(EEXIST);
  }
  return platform::ErrorOfErrno(failure->systemError);
}

}  // namespace disktest::cli
