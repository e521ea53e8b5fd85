// The random read test: requests of RandomRequestSize bytes at pseudo-random 512-byte-aligned
// offsets of the target in File_cbox, two draws of the run's Random() each, every request read
// as whole blocks of BlockSize, until Stop.
#pragma once

#include "core/run.h"

namespace disktest {

// Ends with RunState RandomDone on every way out and the box "END !" (no caption). Stop takes
// effect after the current request. A target smaller than one request reads nothing.
void RandomReadWorker(RunContext& run);

}  // namespace disktest
