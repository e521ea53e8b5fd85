#include "worker_harness.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace disktest::testing {

bool RunToEnd(TestState& state, std::shared_ptr<RecordingWindow> window, Worker worker,
              int timeoutMs) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  if (!StartTest(state, std::move(window), worker, [done] {
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->changed.notify_all();
      })) {
    return false;
  }
  std::unique_lock lock(done->mutex);
  return done->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return done->done; });
}

}  // namespace disktest::testing
