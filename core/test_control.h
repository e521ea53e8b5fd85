// Preparing, starting and stopping a test, on the UI thread.
#pragma once

#include <functional>
#include <memory>

#include "core/test_run.h"
#include "core/test_state.h"
#include "core/window_operations.h"

namespace disktest {

// A worker runs one test on its own thread and owns the run it is given.
using Worker = void (*)(TestRun&);

// The longest settings text read from a combo box; a longer one is cut.
inline constexpr std::size_t SettingsTextMax = 511;

// Reads the settings from the window, resets the record for a new test, allocates the data
// block, clears the outputs and locks the settings controls. A block size outside 1..2^31-1 or a
// block that cannot be allocated starts nothing: a box says why (the calling thread waits for
// OK), the record and the controls stay as they were, and the result is null.
std::unique_ptr<TestRun> PrepareTest(TestState& state, std::shared_ptr<WindowOperations> window);

// PrepareTest, then worker on a new detached thread. finished, if given, runs on that thread
// once the worker has returned. Returns at once; false when the test did not start.
bool StartTest(TestState& state, std::shared_ptr<WindowOperations> window, Worker worker,
               std::function<void()> finished = {});
// The same, with finished given the run once its worker has returned: its own count of the bytes
// it moved survives Stop, which zeroes TotalBytes.
bool StartTest(TestState& state, std::shared_ptr<WindowOperations> window, Worker worker,
               std::function<void(const TestRun&)> finished);

// Asks the worker to end and unlocks the controls. Does not wait for the worker.
void Stop(TestState& state, WindowOperations& window);

}  // namespace disktest
