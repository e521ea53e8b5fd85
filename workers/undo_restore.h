// Putting back what an undo file saved (undo_file.h), and checking it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/open_file.h"
#include "workers/undo_file.h"

namespace disktest {

struct UndoRestoreFailure {
  enum class Step { Write, Flush, Read, Compare };
  Step step = Step::Write;
  std::int64_t offset = 0;
  platform::SystemError error;  // none for Compare
};

// Writes every saved block back to target, last saved first, and reads each back at once to
// check it (dropping the cache first where target is read through it); the first block that
// failed, once every other one is back. Running it again, or after an interrupted run of itself,
// gives the same device.
std::optional<UndoRestoreFailure> RestoreUndo(platform::OpenFile& target,
                                              const UndoContents& contents, bool throughCache);

}  // namespace disktest
