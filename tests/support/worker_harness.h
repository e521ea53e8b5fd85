// Runs one worker as the window would, on its own thread, and waits for its end.
#pragma once

#include <atomic>
#include <memory>

#include "core/test_control.h"
#include "core/test_state.h"
#include "recording_window.h"

namespace disktest::testing {

// StartTest(worker) and waits until it has returned; false if the test did not start or did
// not end within timeoutMs.
bool RunToEnd(TestState& state, std::shared_ptr<RecordingWindow> window, Worker worker,
              int timeoutMs = 60000);

// Whether the last worker run as NotingRelease<worker> had released its data block on return.
inline std::atomic<bool> blockReleased{false};

// worker, then notes in blockReleased whether it released its data block.
template <Worker worker>
void NotingRelease(TestRun& run) {
  worker(run);
  blockReleased = run.IoBuffer() == nullptr;
}

}  // namespace disktest::testing
