#include "cli/undo_file_stretches.h"

#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "workers/undo_file.h"

namespace disktest::cli {

// The header, and a stretch of no bytes that pads the file to a whole unit for the appends.
platform::Status UndoFileStretches::Start(std::int64_t deviceBytes) {
  std::vector<std::byte> first = UndoHeader({target_, deviceBytes});
  const std::vector<std::byte> padding = UndoStretchRecord(first.size(), 0, {});
  first.insert(first.end(), padding.begin(), padding.end());
  file_.reset();
  auto created = linux_host::CreateAppendedFile(
      path_, std::string_view(reinterpret_cast<const char*>(first.data()), first.size()),
      linux_host::Appending::Unbuffered);
  if (auto* failure = std::get_if<linux_host::FileReplacementFailure>(&created)) {
    // Something other than a file of the user's own stands at the name now: it is left alone.
    if (failure->kind != linux_host::FileReplacementFailure::Kind::System) {
      return platform::ErrorOfErrno(EEXIST);
    }
    return platform::ErrorOfErrno(failure->systemError);
  }
  file_ = std::move(std::get<std::unique_ptr<linux_host::AppendedFile>>(created));
  stretchBytes_ = 0;
  return platform::Done{};
}

platform::Status UndoFileStretches::Keep(std::int64_t deviceBytes, std::int64_t offset,
                                         std::span<const std::byte> bytes) {
  if (StartsAfresh(static_cast<std::int64_t>(bytes.size()))) {
    if (const platform::Status started = Start(deviceBytes); !started) return started;
  }
  if (!head_) head_ = AlignedBlock::Allocate(UndoStretchAlignment);
  if (!tail_) tail_ = AlignedBlock::Allocate(UndoStretchAlignment);
  if (!head_ || !tail_) return platform::SystemError{platform::ErrorKind::OutOfMemory, 0};
  const std::span<std::byte, UndoStretchAlignment> head(head_.Data(), UndoStretchAlignment);
  const std::span<std::byte, UndoStretchAlignment> tail(tail_.Data(), UndoStretchAlignment);
  const std::optional<std::byte> value = OneValue(bytes);
  if (value) {
    UndoOneValueFraming(offset, bytes.size(), *value, head);
  } else {
    UndoStretchFraming(offset, bytes, head, tail);
  }
  // A stretch of one value is its head alone.
  const std::span<const std::byte> record[] = {head, bytes, tail};
  const std::span<const std::span<const std::byte>> pieces =
      std::span(record).first(value ? 1 : std::size(record));
  if (const platform::Status appended = file_->Append(pieces); !appended) {
    // Part of the record may be there: the file takes nothing more after a torn record.
    file_.reset();
    return appended;
  }
  stretchBytes_ += static_cast<std::int64_t>(bytes.size());
  return platform::Done{};
}

}  // namespace disktest::cli
