// The undo file of verify --read-write: the probe's format (workers/undo_file.h), holding at
// least the last two stretches saved, so probe --restore puts them back after an interruption.
// Each stretch is appended unbuffered and synced (one of a single value as that value and its
// length); the first, and the next one once the file holds UndoFileStretchBytes, starts a new
// file (synced, then renamed over the name, so at any moment the name holds a whole undo file)
// once every stretch before is back for good. Putting back once more a stretch that is already
// back changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/aligned_block.h"
#include "core/stretch_undo.h"
#include "platform/host/appended_file.h"
#include "workers/undo_file.h"

namespace disktest::cli {

// The bytes of stretches an undo file holds before a new one starts.
inline constexpr std::int64_t UndoFileStretchBytes = 64 << 20;
// Every stretch of one value such a file holds reads back.
static_assert(UndoFileStretchBytes <= UndoOneValueBytesMax);

class UndoFileStretches : public StretchUndo {
 public:
  // The file at path, for the target named as it opens again from any folder.
  UndoFileStretches(std::string path, std::string target)
      : path_(std::move(path)), target_(std::move(target)) {}

  platform::Status Keep(std::int64_t deviceBytes, std::int64_t offset,
                        std::span<const std::byte> bytes) override;
  bool StartsAfresh(std::int64_t bytes) const override {
    return file_ == nullptr || stretchBytes_ + bytes > UndoFileStretchBytes;
  }

 private:
  // A new file at the name that holds no stretch yet.
  platform::Status Start(std::int64_t deviceBytes);

  std::string path_;
  std::string target_;
  std::unique_ptr<linux_host::AppendedFile> file_;
  std::int64_t stretchBytes_ = 0;  // of the stretches in the file
  // The units before and after a stretch's data, aligned for the unbuffered write.
  AlignedBlock head_;
  AlignedBlock tail_;
};

}  // namespace disktest::cli
