// Whether another thread of this process is blocked in a futex wait (a mutex, a condition
// variable): how a test sees that a thread waits for something, without running events.
#pragma once

#include <sys/types.h>

#include <atomic>

namespace disktest::testing {

// The calling thread's id, for a thread to tell a test who it is.
pid_t ThisThreadId();

// Waits until thread (its id set by itself, 0 until then) is in a futex wait; false after
// timeoutMs.
bool WaitUntilInFutexWait(const std::atomic<pid_t>& thread, int timeoutMs = 20000);

}  // namespace disktest::testing
