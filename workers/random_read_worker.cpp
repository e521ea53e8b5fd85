#include "workers/random_read_worker.h"

#include <string>

#include "core/size_text.h"
#include "workers/random_offset.h"
#include "workers/target_measure.h"

namespace disktest {
namespace {

// The reads of one request: as many whole blocks as cover it, each from where the one before
// ended (a short or failed one: after the bytes it got). The request's length is taken unsigned
// and done counts in 64 bits, so a request just below 4 GiB ends like any other.
void ReadRequest(RunContext& run, platform::OpenFile& target, std::int64_t offset,
                 std::uint32_t requestLength) {
  const auto blockSize = static_cast<std::uint64_t>(run.BlockSize());
  std::int64_t position = offset;
  for (std::uint64_t done = 0; done < requestLength; done += blockSize) {
    const auto read =
        target.ReadAt(position, {run.IoBuffer(), static_cast<std::size_t>(blockSize)});
    if (!read) {
      run.TellSystemFailure(FailureKind::Read, nullptr, "Read Error", read.Error().error);
      ++run.Outcome().failedReads;
    }
    position += static_cast<std::int64_t>(read ? *read : read.Error().bytesGot);
    run.AddBytes(run.BlockSize());
    run.ReportProgress();
  }
}

void ReadRequests(RunContext& run, platform::OpenFile& target, std::int64_t size) {
  const auto requestLength = static_cast<std::uint32_t>(run.RandomRequestSize());
  run.StartClock();
  while (run.KeepRunning()) {
    const std::uint32_t highDraw = run.Random().Next();
    const std::uint32_t lowDraw = run.Random().Next();
    ReadRequest(run, target, RequestOffset(size, run.RandomRequestSize(), highDraw, lowDraw),
                requestLength);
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
