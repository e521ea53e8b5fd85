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

// Writes every saved block back to target, several at once, with one flush, and reads them back
// to check them (dropping the cache first where target is read through it); where one reads
// otherwise, writes them again one at a time, last saved first, each read back at once; the first block that
// failed, once every other one is back. Running it again, or after an interrupted run of itself,
// gives the same device.
std::optional<UndoRestoreFailure> RestoreUndo(platform::OpenFile& target,
                                              const UndoContents& contents, bool throughCache);

}  // namespace disktest
