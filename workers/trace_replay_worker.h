// The trace replay test: the reads recorded in "KubDiskTest.Log" in the current directory,
// replayed once, in order, against the target in File_cbox.
#pragma once

#include "core/run.h"

namespace disktest {

// Ends with RunState ReplayDone and the box "END !" (no caption), except when the log cannot
// be opened or loaded: then the one box "Open Log File Error !", the data block is released and
// RunState is left as it is. Stop takes effect between records.
void TraceReplayWorker(RunContext& run);

}  // namespace disktest
