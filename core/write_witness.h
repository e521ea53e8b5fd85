// Where a write with flushes records how far the medium has acknowledged its data, so that a
// verify after a power cut can tell data the medium promised from data still in flight.
#pragma once

#include <cstdint>

#include "platform/result.h"

namespace disktest {

class WriteWitness {
 public:
  virtual ~WriteWitness() = default;
  // Records that every byte before acknowledgedBytes of the pattern is on the medium (a flush
  // returned after it). Returns only once the record itself is stable; a failure means it may
  // not be, and the write must not go on as if it were recorded.
  virtual platform::Status Acknowledged(std::int64_t acknowledgedBytes) = 0;
};

}  // namespace disktest
