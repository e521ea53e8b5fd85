// A flag set once, when something another thread runs has ended, and waited for by the test.
#pragma once

#include <condition_variable>
#include <mutex>

namespace disktest::testing {

class DoneLatch {
 public:
  // Marks it done and wakes every waiter.
  void Set();
  bool IsSet() const;
  // Waits until it is set; false after timeoutMs.
  bool Wait(int timeoutMs);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

}  // namespace disktest::testing
