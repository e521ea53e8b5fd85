// The verify test: reads the check file in the current directory back block by block against
// its own size (or a device, as the run's settings say: pattern_place.h) and lists each block
// that holds a word other than the pattern's.
#pragma once

#include "core/run.h"

namespace disktest {

// Ends with RunState VerifyDone on every way out, heard by the run's Ended (in the program's
// cycle, the restart step), then the box "END !". Never writes to the check file or the device.
void VerifyWorker(RunContext& run);

}  // namespace disktest
