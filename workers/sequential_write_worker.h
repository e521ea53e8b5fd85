// The sequential write test: fills the check file in the current directory block by block
// until the free space or the command line's size is used up, or Stop; or a whole device, as
// the run's settings say (pattern_place.h), until its end or the command line's size.
#pragma once

#include "core/run.h"

namespace disktest {

// Ends with RunState WriteDone on every way out and the box "END !".
void SequentialWriteWorker(RunContext& run);

}  // namespace disktest
