#include "cli/undo_file_stretches.h"

#include <cerrno>
#include <string>
#include <vector>

#include "workers/undo_file.h"

namespace disktest::cli {

platform::Status UndoFileStretches::Start(std::int64_t deviceBytes) {
  std::vector<std::byte> first = UndoHeader({target_, deviceBytes});
  if (!last_.empty()) {
    const std::vector<std::byte> record = UndoStretchRecord(lastOffset_, last_);
    first.insert(first.end(), record.begin(), record.end());
  }
  file_.reset();
  auto created = linux_host::CreateAppendedFile(
      path_, std::string_view(reinterpret_cast<const char*>(first.data()), first.size()));
  if (auto* failure = std::get_if<linux_host::FileReplacementFailure>(&created)) {
    // Something other than a file of the user's own stands at the name now: it is left alone.
    if (failure->kind != linux_host::FileReplacementFailure::Kind::System) {
      return platform::ErrorOfErrno(EEXIST);
    }
    return platform::ErrorOfErrno(failure->systemError);
  }
  file_ = std::move(std::get<std::unique_ptr<linux_host::AppendedFile>>(created));
  stretchBytes_ = static_cast<std::int64_t>(last_.size());
  return platform::Done{};
}

platform::Status UndoFileStretches::Keep(std::int64_t deviceBytes, std::int64_t offset,
                                         std::span<const std::byte> bytes) {
  if (file_ == nullptr || stretchBytes_ + static_cast<std::int64_t>(bytes.size()) >
                              UndoFileStretchBytes) {
    if (const platform::Status started = Start(deviceBytes); !started) return started;
  }
  const UndoFraming framing = UndoStretchFraming(offset, bytes);
  const std::span<const std::byte> pieces[] = {framing.head, bytes, framing.tail};
  if (const platform::Status appended = file_->Append(pieces); !appended) {
    // Part of the record may be there: the file takes nothing more after a torn record.
    file_.reset();
    return appended;
  }
  stretchBytes_ += static_cast<std::int64_t>(bytes.size());
  lastOffset_ = offset;
  last_ = bytes;
  return platform::Done{};
}

}  // namespace disktest::cli
