// When a write flushes its data: after every FlushEvery bytes of the run's settings (if any)
// and at its end. Each flush that returned acknowledges every byte before it, and the run's
// witness (if any) records that before the write goes on.
#pragma once

#include <cstdint>

#include "core/run.h"
#include "platform/open_file.h"

namespace disktest {

class FlushSchedule {
 public:
  explicit FlushSchedule(RunContext& run);

  // Whether a flush must come before the block at offset is started; everything before offset
  // has to be written and finished first.
  bool Due(std::int64_t offset) const { return every_ != 0 && offset >= mark_; }
  // The block at offset failed: no flush acknowledges it or anything after it.
  void WriteFailed(std::int64_t offset);
  // Flushes file with every byte before written finished. A flush that fails counts as a failed
  // write and acknowledges nothing, then or later (a failed fdatasync may have dropped data that
  // a later one no longer reports). False when the witness could not record the acknowledgment:
  // the failure is told and the write must stop, as an unrecorded flush proves nothing.
  bool Flush(platform::OpenFile& file, std::int64_t written);

 private:
  RunContext& run_;
  std::int64_t every_;
  std::int64_t mark_;
  std::int64_t acknowledged_ = 0;
  std::int64_t acknowledgeable_ = INT64_MAX;  // the first byte no flush may acknowledge
  bool witnessFailed_ = false;
};

}  // namespace disktest
