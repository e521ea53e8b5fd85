#include "running_test.h"

#include <chrono>
#include <thread>

namespace disktest::testing {

RunningTest::RunningTest(TestState& state, std::shared_ptr<RecordingWindow> window, Worker worker)
    : state_(state), window_(window), done_(std::make_shared<Done>()) {
  started_ = StartTest(state, std::move(window), worker, [done = done_] {
    std::lock_guard lock(done->mutex);
    done->done = true;
    done->changed.notify_all();
  });
}

RunningTest::~RunningTest() {
  if (!started_) return;
  std::unique_lock lock(done_->mutex);
  if (done_->done) return;
  lock.unlock();
  Stop();
  WaitForEnd();
}

void RunningTest::Stop() { disktest::Stop(state_, *window_); }

bool RunningTest::WaitForEnd(int timeoutMs) {
  if (!started_) return false;
  std::unique_lock lock(done_->mutex);
  return done_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return done_->done; });
}

bool RunningTest::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace disktest::testing
