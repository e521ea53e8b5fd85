// The verify test: reads the check file in the current directory back block by block against
// its own size and lists each block that holds a word other than the pattern's.
#pragma once

#include "core/run.h"

namespace disktest {

// Ends with RunState VerifyDone on every way out, heard by the run's Ended (in the program's
// cycle, the restart step), then the box "END !". Never writes to the check file.
void VerifyWorker(RunContext& run);

}  // namespace disktest
