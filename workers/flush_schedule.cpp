/*
 * Tracks how far flushes have acknowledged the data and a ceiling that failures only ever lower. A
 * successful flush acknowledges up to the smaller of the ceiling and the bytes written.
 */
#include "workers/flush_schedule.h"

#include <algorithm>
#include <string>

namespace disktest {
namespace {

constexpr const char* witnessCaption = "Disk Test";

}  // namespace

// A negative interval becomes 0, which means no flush is due along the way.
FlushSchedule::FlushSchedule(RunContext& run)
    : run_(run), every_(std::max<std::int64_t>(run.FlushEvery(), 0)), mark_(every_) {}

void FlushSchedule::WriteFailed(std::int64_t offset) {
  acknowledgeable_ = std::min(acknowledgeable_, offset);
}

bool FlushSchedule::Flush(platform::OpenFile& file, std::int64_t written) {
  if (every_ != 0) mark_ = written + every_;
  if (!file.Flush()) {
    ++run_.Outcome().failedWrites;
    // With the ceiling at what is already acknowledged, later flushes find nothing new and never
    // reach the witness.
    acknowledgeable_ = std::min(acknowledgeable_, acknowledged_);
    return true;
  }
  const std::int64_t acknowledged = std::min(written, acknowledgeable_);
  // Nothing new still counts as success, but after a witness failure every later flush that
  // succeeds returns false.
  if (witnessFailed_ || acknowledged <= acknowledged_) return !witnessFailed_;
  if (WriteWitness* const witness = run_.Witness(); witness != nullptr) {
    if (const platform::Status recorded = witness->Acknowledged(acknowledged); !recorded) {
      witnessFailed_ = true;
      ++run_.Outcome().failedWrites;
      run_.TellSystemFailure(FailureKind::Write, witnessCaption,
                             "The witness could not record the flush at byte " +
                                 std::to_string(acknowledged) + ": the write stops.",
                             recorded.Error());
      return false;
    }
  }
  acknowledged_ = acknowledged;
  return true;
}

}  // namespace disktest
