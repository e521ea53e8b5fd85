// One worker started as the window starts it, for tests that press Stop while it runs.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/test_control.h"
#include "core/test_state.h"
#include "recording_window.h"

namespace disktest::testing {

class RunningTest {
 public:
  // StartTest(worker); Started() tells whether it began.
  RunningTest(TestState& state, std::shared_ptr<RecordingWindow> window, Worker worker);
  // Waits for the worker's end, so nothing it uses goes before it.
  ~RunningTest();
  RunningTest(const RunningTest&) = delete;
  RunningTest& operator=(const RunningTest&) = delete;

  bool Started() const { return started_; }
  // Presses Stop.
  void Stop();
  // Waits until the worker has returned; false after timeoutMs.
  bool WaitForEnd(int timeoutMs = 60000);
  // Polls condition every millisecond; false after timeoutMs.
  static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  TestState& state_;
  std::shared_ptr<RecordingWindow> window_;
  std::shared_ptr<Done> done_;
  bool started_;
};

}  // namespace disktest::testing
