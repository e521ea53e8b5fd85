#include "workers/random_read_worker.h"

#include <string>

#include "core/size_text.h"
#include "platform/win_api.h"
#include "workers/next_random.h"
#include "workers/random_offset.h"
#include "workers/target_measure.h"

namespace disktest {
namespace {

// The reads of one request: as many whole blocks as cover it. The request's length is taken
// unsigned and done counts in 64 bits, so a request just below 4 GiB ends like any other.
void ReadRequest(RunContext& run, win::HANDLE target, std::uint32_t requestLength) {
  const auto blockSize = static_cast<std::uint64_t>(run.BlockSize());
  for (std::uint64_t done = 0; done < requestLength; done += blockSize) {
    win::DWORD read = 0;
    if (!win::ReadFile(target, run.IoBuffer(), static_cast<win::DWORD>(blockSize), &read,
                       nullptr)) {
      run.TellSystemFailure(FailureKind::Read, nullptr, "Read Error");
      ++run.Outcome().failedReads;
    }
    run.AddBytes(run.BlockSize());
    run.ReportProgress();
  }
}

void ReadRequests(RunContext& run, win::HANDLE target, std::int64_t size) {
  const auto requestLength = static_cast<std::uint32_t>(run.RandomRequestSize());
  run.StartClock();
  while (run.KeepRunning()) {
    const std::uint32_t highDraw = NextRandom();
    const std::uint32_t lowDraw = NextRandom();
    win::LARGE_INTEGER offset;
    offset.QuadPart = RequestOffset(size, run.RandomRequestSize(), highDraw, lowDraw);
    win::SetFilePointerEx(target, offset, nullptr, win::FILE_BEGIN);
    ReadRequest(run, target, requestLength);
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
    } else if (const auto size = MeasureTarget(target.Handle(), target.Path(), run.Events())) {
      run.ShowTotalSize(*size);
      if (HoldsOneRequest(run, *size)) ReadRequests(run, target.Handle(), *size);
    } else {
      run.Outcome().measureFailed = true;
    }
  }
  run.ReleaseBlock();
  run.Finish(RandomDone);
  run.ShowBox(nullptr, "END !");
}

}  // namespace disktest
