// Preparing, starting and stopping a test, on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/run.h"
#include "core/run_events.h"
#include "core/run_record.h"
#include "core/run_settings.h"
#include "core/unattended_cycle.h"

namespace disktest {

// A worker runs one test on its own thread and owns the run it is given.
using Worker = void (*)(RunContext&);

// Resets the record for a new test with settings, allocates the data block and tells events
// the test is starting. The run carries the settings, its cycle among them, and tells events
// what it does. A block size outside 1..2^31-1 or a block that cannot be allocated starts
// nothing: a box of events says why (the calling thread waits for OK), the record stays as it
// was, nothing else is told, and the result is null.
std::unique_ptr<RunContext> PrepareTest(RunRecord& state, std::shared_ptr<RunEvents> events,
                                        RunSettings settings);

// PrepareTest, then worker on a new thread that state holds (RunRecord::Threads) and joins at
// its end. finished, if given, runs on that thread once the worker has returned. Returns at
// once, never waiting for an older worker; false when the test did not start.
bool StartTest(RunRecord& state, std::shared_ptr<RunEvents> events, RunSettings settings,
               Worker worker, std::function<void()> finished = {});
// The same, with finished given the run once its worker has returned: its own count of the bytes
// it moved survives Stop, which zeroes TotalBytes.
bool StartTest(RunRecord& state, std::shared_ptr<RunEvents> events, RunSettings settings,
               Worker worker, std::function<void(const RunContext&)> finished);

// Asks the worker to end. Does not wait for the worker; the window unlocks its own controls.
void Stop(RunRecord& state);

}  // namespace disktest
