/*
 * Starts a test and blocks until its end callback sets a latch or the time is up. The callback
 * shares ownership of the latch, so a test that outlasts the wait can still set it after RunToEnd
 * has returned.
 */
#include "worker_harness.h"

#include "done_latch.h"

namespace disktest::testing {

bool RunToEnd(RunRecord& state, std::shared_ptr<RecordingEvents> events, RunSettings settings, Worker worker,
              int timeoutMs) {
  auto done = std::make_shared<DoneLatch>();
  if (!StartTest(state, std::move(events), std::move(settings), worker,
                 [done] { done->Set(); })) {
    return false;
  }
  return done->Wait(timeoutMs);
}

}  // namespace disktest::testing
