#include "worker_harness.h"

#include "done_latch.h"

namespace disktest::testing {

bool RunToEnd(RunRecord& state, std::shared_ptr<RecordingWindow> window, Worker worker,
              int timeoutMs) {
  auto done = std::make_shared<DoneLatch>();
  if (!StartTest(state, std::move(window), worker, [done] { done->Set(); })) return false;
  return done->Wait(timeoutMs);
}

}  // namespace disktest::testing
