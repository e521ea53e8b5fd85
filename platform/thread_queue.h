// The queue of writes that grow a file. The kernel cannot take such a write without blocking,
// so a ring hands each to workers of its own, which wake the process once for every block: at
// 64 KiB that doubles the CPU a gibibyte costs. Here one thread of the queue's own makes the
// requests one after another, in the order they were started, through the file's own ReadAt
// and WriteAt, while the caller fills the blocks ahead; a caller waiting is woken once for a
// batch of finished requests.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/io_queue.h"

namespace platform {

class ThreadQueue : public IoQueue {
 public:
  // A queue of buffers.size() requests on file; nothing where no thread can be made.
  static std::unique_ptr<ThreadQueue> Create(OpenFile& file,
                                             std::vector<std::span<std::byte>> buffers);
  // Without its thread until Create has started it: use Create.
  ThreadQueue(OpenFile& file, std::vector<std::span<std::byte>> buffers);
  ~ThreadQueue() override;
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  std::size_t Depth() const override { return buffers_.size(); }
  void StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes) override;
  void StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes) override;
  Result<std::size_t, ReadFailure> FinishRead(std::size_t slot) override;
  Status FinishWrite(std::size_t slot) override;

 private:
  struct Request {
    std::int64_t offset = 0;
    std::size_t bytes = 0;
    bool write = false;
    bool served = false;
    Result<std::size_t, ReadFailure> read = std::size_t{0};
    Status written = Done{};
  };

  void Start(std::size_t slot, std::int64_t offset, std::size_t bytes, bool write);
  // Waits until the slot's request is served.
  void Await(std::size_t slot);
  // The thread: serves the started requests in order until the queue goes.
  void Serve();
  // Under the lock: whether the caller waiting can go on.
  bool AwaitedReady() const;

  OpenFile& file_;
  std::vector<std::span<std::byte>> buffers_;
  std::vector<Request> requests_;
  // The slots started and not yet served, oldest first, as a ring over requests_'s size.
  std::vector<std::size_t> toServe_;
  std::size_t firstToServe_ = 0;
  std::size_t countToServe_ = 0;
  // Served and not yet finished by the caller.
  std::size_t servedUnfinished_ = 0;
  // The slot the caller waits for, and how many served requests wake it.
  std::size_t awaited_ = 0;
  bool awaiting_ = false;
  std::size_t wanted_ = 1;
  bool idle_ = false;
  bool ending_ = false;
  std::mutex mutex_;
  std::condition_variable startedOrEnding_;
  std::condition_variable served_;
  // Last: it is joined before anything above goes.
  std::thread thread_;
};

}  // namespace platform
