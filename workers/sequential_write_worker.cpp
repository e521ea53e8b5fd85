#include "workers/sequential_write_worker.h"

#include "core/queue_depth.h"
#include "workers/block_pattern.h"
#include "workers/block_queue.h"
#include "workers/flush_schedule.h"
#include "workers/pattern_place.h"

namespace disktest {
namespace {

constexpr const char* writeCaption = "Disk Test";
constexpr const char* endCaption = "Disk Write Test";

// Free bytes for the check file, or a device's bytes, cut to the command line's size. A failed
// query gives 0: the test then writes nothing rather than run on an unknown size.
std::int64_t Capacity(RunContext& run, platform::OpenFile& file) {
  if (run.Pattern() == PatternPlace::Device) {
    return DeviceExtent(run, file, writeCaption, "Size of the device unknown: nothing is written.")
        .value_or(0);
  }
  const auto space = run.Host().SpaceOf(run.CheckFolder());
  if (!space) {
    run.TellSystemFailure(FailureKind::Measure, writeCaption,
                          "Free space of the current directory unknown: nothing is written.",
                          space.Error());
    run.Outcome().measureFailed = true;
    return 0;
  }
  constexpr auto int64Max = static_cast<std::uint64_t>(INT64_MAX);
  std::int64_t capacity = static_cast<std::int64_t>(std::min(space->freeToCaller, int64Max));
  // Kept so a verdict can tell the medium's size from where the check file's data stops.
  run.Outcome().volumeAtWrite =
      VolumeAtWrite{static_cast<std::int64_t>(std::min(space->total, int64Max)), capacity};
  if (run.SizeLimit() != 0 && capacity > run.SizeLimit()) capacity = run.SizeLimit();
  return capacity;
}

// Each block goes where its number says, also after a failed write, so the verify blames only
// the block that failed. Unbuffered, the blocks ahead are in flight meanwhile; each block's
// answer is still taken in file order. A flush due waits for every block in flight. Returns
// where the blocks written end.
std::int64_t WriteBlocks(RunContext& run, platform::OpenFile& file, std::int64_t capacity,
                         FlushSchedule& flushes) {
  const std::int32_t blockSize = run.BlockSize();
  const auto blockBytes = static_cast<std::size_t>(blockSize);
  // An unbuffered write hands the block to the device, which reads it from memory: caching it
  // gains nothing, and a plain fill would first read back each line the transfer left cold.
  const auto fill = run.Open().unbuffered ? StreamPattern : FillPattern;
  BlockQueue blocks = RunBlocks(run, file,
                                BlocksInFlight(run.QueueDepth(), DefaultQueueDepth,
                                               run.Open().unbuffered, blockSize),
                                platform::QueueUse::Appending);
  std::uint32_t pattern = 0;
  std::int64_t next = 0;
  run.StartClock();
  for (;;) {
    while (!blocks.Full() && run.KeepRunning() && !flushes.Due(next) &&
           next + blockSize <= capacity) {
      pattern += run.ValueIncrement();
      fill(blocks.NextBuffer(), blockBytes, pattern);
      blocks.StartWrite(next);
      next += blockSize;
    }
    if (blocks.Empty()) {
      if (!flushes.Due(next) || !run.KeepRunning() || next + blockSize > capacity) break;
      if (!flushes.Flush(file, next)) break;
      continue;
    }
    const std::int64_t offset = blocks.OldestOffset();
    const platform::Status written = blocks.FinishWrite();
    if (!written) {
      flushes.WriteFailed(offset);
      run.TellSystemFailure(FailureKind::Write, writeCaption, "Write Error", written.Error());
      ++run.Outcome().failedWrites;
    }
    run.AddBytes(blockSize);
    run.ReportProgress();
  }
  return next;
}

}  // namespace

void SequentialWriteWorker(RunContext& run) {
  if (platform::File file = OpenPatternPlace(run, PatternUse::Write, writeCaption)) {
    const std::int64_t capacity = Capacity(run, *file);
    run.ShowTotalSize(capacity);
    FlushSchedule flushes(run);
    const std::int64_t written = WriteBlocks(run, *file, capacity, flushes);
    // The write ends with its data on the medium, not in the cache: a verify read from the
    // cache would pass a medium that lost it. Data that did not get there is a failed write.
    flushes.Flush(*file, written);
    file.reset();
  }
  run.ReleaseBlock();
  run.Finish(WriteDone);
  run.ShowBox(endCaption, "END !");
}

}  // namespace disktest
