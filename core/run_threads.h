// The worker threads of one face's runs, held by the face that started them: Stop never waits
// for a worker, and a new test never waits for an old one; the holder joins them at its end.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace disktest {

class RunThreads {
 public:
  RunThreads() = default;
  // Joins every worker, waiting for those that still run.
  ~RunThreads();
  RunThreads(const RunThreads&) = delete;
  RunThreads& operator=(const RunThreads&) = delete;

  // Runs work on a new thread held here, and joins the held workers that have returned.
  // Throws std::system_error when no thread can be started.
  void Start(std::function<void()> work);
  // How many held workers have not yet returned.
  std::size_t Running() const;
  // The program's end: returns when every held worker has returned, so that its join does not
  // wait. A worker that still runs may wait on a box that is no longer shown, or on a read that
  // never returns, and cannot be joined: then the C streams are flushed and the process ends at
  // once with status, the workers with it, nothing they use destroyed.
  void EndProgram(int status);

 private:
  struct Held {
    // Set once the work and everything it held are gone.
    std::shared_ptr<std::atomic<bool>> returned;
    std::thread thread;
  };
  void JoinReturned();

  mutable std::mutex mutex_;
  std::list<Held> workers_;
};

}  // namespace disktest
