// Preparing, starting and stopping a test, on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

#include "core/run.h"
#include "core/run_events.h"
#include "core/run_record.h"
#include "core/unattended_cycle.h"
#include "core/window_operations.h"

namespace disktest {

// A worker runs one test on its own thread and owns the run it is given.
using Worker = void (*)(RunContext&);

// The longest settings text read from a combo box; a longer one is cut.
inline constexpr std::size_t SettingsTextMax = 511;

// The largest block size a test runs with; a block of 2 GiB or more does not fit.
inline constexpr std::int32_t BlockSizeMax = std::numeric_limits<std::int32_t>::max();

// The block size a settings text gives: its size text's low 32 bits, read with their sign.
std::int32_t BlockSizeOf(std::string_view text);
// The value increment a size text gives, as the window reads its box: the low 32 bits.
std::uint32_t ValueIncrementOf(std::string_view text);
// Whether a test runs with blockSize: from 1 to BlockSizeMax, as a block of 0 bytes would
// never finish a test.
constexpr bool BlockSizeAllowed(std::int32_t blockSize) { return blockSize > 0; }

// Reads the settings and the target path from the window, resets the record for a new test,
// allocates the data block, clears the outputs and locks the settings controls. The run carries
// the settings and cycle, and tells events what it does. A block size outside 1..2^31-1 or a
// block that cannot be allocated starts nothing: a box of events says why (the calling thread
// waits for OK), the record and the controls stay as they were, and the result is null.
std::unique_ptr<RunContext> PrepareTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
                                     std::shared_ptr<RunEvents> events,
                                     const CycleSettings& cycle = {});

// PrepareTest, then worker on a new detached thread. finished, if given, runs on that thread
// once the worker has returned. Returns at once; false when the test did not start.
bool StartTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
               std::shared_ptr<RunEvents> events, Worker worker,
               std::function<void()> finished = {});
// The same, with finished given the run once its worker has returned: its own count of the bytes
// it moved survives Stop, which zeroes TotalBytes.
bool StartTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
               std::shared_ptr<RunEvents> events, Worker worker,
               std::function<void(const RunContext&)> finished);
// The same, in the program's cycle: its size and restart policy travel with the run.
bool StartTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
               std::shared_ptr<RunEvents> events, const CycleSettings& cycle, Worker worker,
               std::function<void(const RunContext&)> finished = {});

// Asks the worker to end and unlocks the controls. Does not wait for the worker.
void Stop(RunRecord& state, WindowOperations& window);

}  // namespace disktest
