/*
 * Guards one flag with a mutex and a condition variable, so a Set before Wait is not lost.
 */
#include "done_latch.h"

#include <chrono>

namespace disktest::testing {

void DoneLatch::Set() {
  std::lock_guard lock(mutex_);
  done_ = true;
  // Notified under the lock, so a woken waiter cannot return before this call is through.
  changed_.notify_all();
}

bool DoneLatch::IsSet() const {
  std::lock_guard lock(mutex_);
  return done_;
}

bool DoneLatch::Wait(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_; });
}

}  // namespace disktest::testing
