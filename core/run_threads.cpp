/*
 * Pairs each worker thread with a shared flag that the thread sets as its last act. Start uses the
 * flags to join finished threads, and Running uses them to count the rest. The destructor walks
 * the list without the mutex, so no other call may overlap it.
 */
#include "core/run_threads.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace disktest {

RunThreads::~RunThreads() {
  for (Held& worker : workers_) worker.thread.join();
}

void RunThreads::Start(std::function<void()> work) {
  auto returned = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([returned, work = std::move(work)]() mutable {
    // The moved-out function dies at the end of this statement, so its captures are released
    // before the flag turns true.
    std::exchange(work, nullptr)();
    returned->store(true);
  });
  std::lock_guard lock(mutex_);
  JoinReturned();
  workers_.push_back({std::move(returned), std::move(thread)});
}

std::size_t RunThreads::Running() const {
  std::lock_guard lock(mutex_);
  std::size_t running = 0;
  for (const Held& worker : workers_) running += worker.returned->load() ? 0 : 1;
  return running;
}

void RunThreads::EndProgram(int status) {
  if (Running() == 0) return;
  std::fflush(nullptr);
  std::_Exit(status);
}

void RunThreads::JoinReturned() {
  // A worker that has returned only has its thread's exit left: the join does not wait for it.
  std::erase_if(workers_, [](Held& worker) {
    if (!worker.returned->load()) return false;
    worker.thread.join();
    return true;
  });
}

}  // namespace disktest
