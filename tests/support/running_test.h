// One worker started as the window starts it, for tests that press Stop while it runs.
#pragma once

#include <memory>

#include "core/run_control.h"
#include "core/run_settings.h"
#include "core/run_record.h"
#include "done_latch.h"
#include "recording_events.h"

namespace disktest::testing {

class RunningTest {
 public:
  // StartTest(settings, worker); Started() tells whether it began.
  RunningTest(RunRecord& state, std::shared_ptr<RecordingEvents> events, RunSettings settings,
              Worker worker);
  // Waits for the worker's end, so nothing it uses goes before it.
  ~RunningTest();
  RunningTest(const RunningTest&) = delete;
  RunningTest& operator=(const RunningTest&) = delete;

  bool Started() const { return started_; }
  // Presses Stop.
  void Stop();
  // Waits until the worker has returned; false after timeoutMs.
  bool WaitForEnd(int timeoutMs = 60000);

 private:
  RunRecord& state_;
  std::shared_ptr<DoneLatch> done_;
  bool started_;
};

}  // namespace disktest::testing
