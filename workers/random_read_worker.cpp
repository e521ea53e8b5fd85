#include "workers/random_read_worker.h"

#include <string>

#include "core/queue_depth.h"
#include "core/size_text.h"
#include "workers/block_queue.h"
#include "workers/random_offset.h"
#include "workers/target_measure.h"

namespace disktest {
namespace {

// The requests one after the other, each read as as many whole blocks as cover it, each from
// where the one before ended (a short or failed one: after the bytes it got). The request's
// length is taken unsigned and done counts in 64 bits, so a request just below 4 GiB ends like
// any other. With a queue depth, the blocks ahead are read meanwhile where a whole read would
// leave them; one that was not is read again where the one before it ended.
void ReadRequests(RunContext& run, platform::OpenFile& target, std::int64_t size) {
  const auto requestLength = static_cast<std::uint32_t>(run.RandomRequestSize());
  const auto blockSize = static_cast<std::uint64_t>(run.BlockSize());
  const auto blockBytes = static_cast<std::size_t>(blockSize);
  const std::uint64_t blocksPerRequest = (requestLength + blockSize - 1) / blockSize;
  BlockQueue blocks =
      RunBlocks(run, target, BlocksInFlight(run.QueueDepth(), 1, true, run.BlockSize()));
  std::int64_t request = 0;            // where the request being started begins
  std::uint64_t started = blocksPerRequest;  // its blocks started so far
  std::uint64_t finished = 0;          // blocks finished, of every request
  std::int64_t position = 0;           // where the next block of a request reads
  run.StartClock();
  for (;;) {
    while (!blocks.Full()) {
      if (started == blocksPerRequest) {
        if (!run.KeepRunning()) break;
        const std::uint32_t highDraw = run.Random().Next();
        const std::uint32_t lowDraw = run.Random().Next();
        request = RequestOffset(size, run.RandomRequestSize(), highDraw, lowDraw);
        started = 0;
        continue;
      }
      // Once the block before has been read, where this one goes is known.
      blocks.StartRead(started > 0 && blocks.Empty()
                           ? position
                           : request + static_cast<std::int64_t>(started * blockSize));
      ++started;
    }
    if (blocks.Empty()) break;
    if (finished++ % blocksPerRequest == 0) position = blocks.OldestOffset();
    std::byte* const block = blocks.OldestBuffer();
    const bool atPosition = blocks.OldestOffset() == position;
    auto read = blocks.FinishRead();
    if (!atPosition) read = target.ReadAt(position, {block, blockBytes});
    if (!read) {
      run.TellSystemFailure(FailureKind::Read, nullptr, "Read Error", read.Error().error);
      ++run.Outcome().failedReads;
    }
    position += static_cast<std::int64_t>(read ? *read : read.Error().bytesGot);
    run.AddBytes(run.BlockSize());
    run.ReportProgress();
  }
}

// A request longer than the target would start before its beginning.
bool HoldsOneRequest(RunContext& run, std::int64_t size) {
  const auto requestLength = static_cast<std::uint32_t>(run.RandomRequestSize());
  if (size >= static_cast<std::int64_t>(requestLength)) return true;
  const std::string text = "The target of " + Grouped(size) +
                           " bytes is smaller than one request of " + Grouped(requestLength) +
                           " bytes: nothing is read.";
  run.TellFailure(FailureKind::Measure, nullptr, text);
  run.Outcome().measureFailed = true;
  return false;
}

}  // namespace

void RandomReadWorker(RunContext& run) {
  {
    OpenedTarget target(run);
    if (!target.IsOpen()) {
      run.Outcome().openFailed = true;
    } else if (const auto size =
                   MeasureTarget(target.File(), target.Path(), run.Host(), run.Events())) {
      run.ShowTotalSize(*size);
      if (HoldsOneRequest(run, *size)) ReadRequests(run, target.File(), *size);
    } else {
      run.Outcome().measureFailed = true;
    }
  }
  run.ReleaseBlock();
  run.Finish(RandomDone);
  run.ShowBox(nullptr, "END !");
}

}  // namespace disktest
