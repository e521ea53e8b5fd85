// The sequential write test: fills the check file in the current directory block by block
// until the free space or the command line's size is used up, or Stop.
#pragma once

#include "core/run.h"

namespace disktest {

// Ends with RunState WriteDone on every way out and the box "END !".
void SequentialWriteWorker(RunContext& run);

}  // namespace disktest
