#include "workers/verify_worker.h"

#include <optional>

#include "core/queue_depth.h"
#include "workers/block_queue.h"
#include "workers/pattern_check.h"
#include "workers/pattern_place.h"

namespace disktest {
namespace {

constexpr const char* verifyCaption = "Disk Test";
constexpr const char* endCaption = "Disk Read Test";

// The reads go one after the other from where the last one ended; after a failed block, from
// the next block, so the rest of the file is compared against its own pattern values.
// Unbuffered, the reads of the blocks ahead are in flight meanwhile; each block is still
// compared and listed in file order.
void VerifyBlocks(RunContext& run, platform::OpenFile& file, std::int64_t size,
                  DamageReport& report) {
  const std::int32_t blockSize = run.BlockSize();
  const auto blockBytes = static_cast<std::size_t>(blockSize);
  BlockQueue blocks = RunBlocks(run, file,
                                BlocksInFlight(run.QueueDepth(), DefaultQueueDepth,
                                               run.Open().unbuffered, blockSize));
  PatternCheck check(run, file, report);
  std::int64_t position = 0;
  std::int64_t next = 0;
  run.StartClock();
  for (;;) {
    while (!blocks.Full() && run.KeepRunning() && next + blockSize <= size) {
      // Once the block before has been read, where this one goes is known.
      blocks.StartRead(blocks.Empty() ? position : next);
      next += blockSize;
    }
    if (blocks.Empty()) break;
    const std::int64_t offset = run.BytesMoved();
    std::byte* const block = blocks.OldestBuffer();
    const std::byte* const before = blocks.PreviousBuffer();
    const bool atPosition = blocks.OldestOffset() == position;
    auto read = blocks.FinishRead();
    // Read ahead where the file was to go on; it ended short under the verify since.
    if (!atPosition) read = file.ReadAt(position, {block, blockBytes});
    if (check.Judge(offset, block, before, read)) {
      position = offset + blockSize;
    } else {
      position += static_cast<std::int64_t>(*read);
    }
    run.AddBytes(blockSize);
    run.ReportProgress();
  }
  report.SetCheckedBytes(run.BytesMoved());
}

// The check file's size; a device's size, or as much of it as the command line's size names.
std::optional<std::int64_t> PatternBytes(RunContext& run, platform::OpenFile& file) {
  if (run.Pattern() == PatternPlace::Device) {
    return DeviceExtent(run, file, verifyCaption,
                        "Size of the device unknown: nothing is verified.");
  }
  const auto size = file.Size();
  if (!size) {
    run.TellSystemFailure(FailureKind::Measure, verifyCaption,
                          "Size of the check file unknown: nothing is verified.", size.Error());
    run.Outcome().measureFailed = true;
    return std::nullopt;
  }
  return *size;
}

void VerifyFile(RunContext& run, platform::OpenFile& file, DamageReport& report) {
  const auto size = PatternBytes(run, file);
  if (!size) return;
  run.ShowTotalSize(*size);
  // Through the cache, the data just written would come back from memory, whatever the medium
  // kept: it goes to the medium and out of the cache first.
  if (!run.Open().unbuffered) {
    report.SetMayHaveReadCache(file.DropCachedPages() == platform::CachedPages::Kept);
  }
  report.SetZerosOnly(run.ValueIncrement() == 0);
  // Without a record of what the write wrote, the file's own blocks are all it is known to
  // have written: the free space now says nothing of it (other files come and go, and a
  // stopped write leaves a short file that lost nothing).
  report.SetWrittenBlocks(*size / run.BlockSize());
  VerifyBlocks(run, file, *size, report);
}

}  // namespace

void VerifyWorker(RunContext& run) {
  DamageReport& report = run.Outcome().damage.emplace(run.BlockSize());
  if (const auto acknowledged = run.AcknowledgedBytes()) report.SplitAt(*acknowledged);
  if (platform::File file = OpenPatternPlace(run, PatternUse::Verify, nullptr)) {
    VerifyFile(run, *file, report);
    file.reset();
  }
  run.ReleaseBlock();
  // Finishing is heard by the program's cycle, which may take the restart step before the box.
  run.Finish(VerifyDone);
  run.ShowBox(endCaption, "END !");
}

}  // namespace disktest
