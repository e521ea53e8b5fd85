/*
 * Starts a worker and tracks its end through a latch that the completion callback sets.
 */
#include "running_test.h"

namespace disktest::testing {

RunningTest::RunningTest(RunRecord& state, std::shared_ptr<RecordingEvents> events,
                         RunSettings settings, Worker worker)
    : state_(state), done_(std::make_shared<DoneLatch>()) {
  started_ = StartTest(state, std::move(events), std::move(settings), worker,
                       [done = done_] { done->Set(); });
}

RunningTest::~RunningTest() {
  if (!started_ || done_->IsSet()) return;
  // Stop comes before the wait, so a long run is not waited out in full.
  Stop();
  WaitForEnd();
}

// The qualified name reaches the free function; a bare Stop would find this method.
void RunningTest::Stop() { disktest::Stop(state_); }

bool RunningTest::WaitForEnd(int timeoutMs) {
  if (!started_) return false;
  return done_->Wait(timeoutMs);
}

}  // namespace disktest::testing
