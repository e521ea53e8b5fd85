/*
 * Tests the condition on the calling thread, sleeping between looks, until it holds or a
 * steady-clock deadline passes.
 */
#include "poll_until.h"

#include <chrono>
#include <thread>

namespace disktest::testing {

bool PollUntil(const std::function<bool()>& condition, int timeoutMs, int intervalMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition comes before the clock, so one that already holds succeeds even with a time-out
  // of 0.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
  }
  return true;
}

}  // namespace disktest::testing
