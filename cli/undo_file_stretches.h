// The undo file of verify --read-write: the probe's format (workers/undo_file.h), holding the one
// stretch saved last, so probe --restore puts it back after an interruption. Each stretch
// replaces the file whole (a new file synced, then renamed over the name), so at any moment the
// name holds a whole undo file: the stretch about to be overwritten, or the one before it,
// which is back by then and which putting back once more changes nothing.
#pragma once

#include <string>

#include "core/stretch_undo.h"

namespace disktest::cli {

class UndoFileStretches : public StretchUndo {
 public:
  // The file at path, for the target named as it opens again from any folder.
  UndoFileStretches(std::string path, std::string target)
      : path_(std::move(path)), target_(std::move(target)) {}

  platform::Status Keep(std::int64_t deviceBytes, std::int64_t offset,
                        std::span<const std::byte> bytes) override;

 private:
  std::string path_;
  std::string target_;
};

}  // namespace disktest::cli
