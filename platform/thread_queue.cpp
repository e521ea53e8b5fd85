/*
 * Passes requests from a caller to one worker thread through a ring of slot numbers, and hands
 * results back in the slot's Request. One mutex guards the ring, counters and flags, but is
 * released during the transfer itself. A Start must be matched by one Finish on that slot before
 * the slot is started again.
 */
#include "platform/thread_queue.h"

#include <algorithm>
#include <system_error>

namespace platform {

namespace {

// How many served requests wake a waiting caller at most: deep in flight, the caller takes
// the blocks in a stream, and one wake-up for each would cost what the queue saves.
constexpr std::size_t wakeBatch = 8;

}  // namespace

std::unique_ptr<ThreadQueue> ThreadQueue::Create(OpenFile& file,
                                                 std::vector<std::span<std::byte>> buffers) {
  // The ring's index arithmetic takes remainders by the buffer count, so it must not be 0.
  if (buffers.empty()) return nullptr;
  auto queue = std::make_unique<ThreadQueue>(file, std::move(buffers));
  try {
    queue->thread_ = std::thread([raw = queue.get()] { raw->Serve(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return queue;
}

ThreadQueue::ThreadQueue(OpenFile& file, std::vector<std::span<std::byte>> buffers)
    : file_(file),
      buffers_(std::move(buffers)),
      requests_(buffers_.size()),
      toServe_(buffers_.size()) {}

ThreadQueue::~ThreadQueue() {
  // Not joinable when Create failed to start the thread; joining then would throw.
  if (!thread_.joinable()) return;
  {
    const std::scoped_lock lock(mutex_);
    ending_ = true;
  }
  startedOrEnding_.notify_one();
  thread_.join();
}

void ThreadQueue::StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes) {
  Start(slot, offset, bytes, false);
}

void ThreadQueue::StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes) {
  Start(slot, offset, bytes, true);
}

void ThreadQueue::Start(std::size_t slot, std::int64_t offset, std::size_t bytes, bool write) {
  bool wake = false;
  {
    const std::scoped_lock lock(mutex_);
    Request& request = requests_[slot];
    request.offset = offset;
    request.bytes = bytes;
    request.write = write;
    request.served = false;
    // With 4 slots, first 3 and count 2, the new entry lands at (3 + 2) % 4 = 1.
    toServe_[(firstToServe_ + countToServe_) % toServe_.size()] = slot;
    ++countToServe_;
    wake = idle_;
    // Cleared here so that further Starts before the thread wakes don't notify again.
    idle_ = false;
  }
  if (wake) startedOrEnding_.notify_one();
}

bool ThreadQueue::AwaitedReady() const {
  // An empty ring also ends the wait, since no further request would come to fill the batch.
  return requests_[awaited_].served && (servedUnfinished_ >= wanted_ || countToServe_ == 0);
}

void ThreadQueue::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (countToServe_ == 0) {
      // What was started before the queue goes is served first: no transfer outlives it.
      if (ending_) return;
      idle_ = true;
      startedOrEnding_.wait(lock, [this] { return !idle_ || ending_; });
      idle_ = false;
      continue;
    }
    const std::size_t slot = toServe_[firstToServe_];
    Request& request = requests_[slot];
    const std::span<std::byte> buffer = buffers_[slot].first(request.bytes);
    lock.unlock();
    if (request.write) {
      request.written = file_.WriteAt(request.offset, buffer);
    } else {
      request.read = file_.ReadAt(request.offset, buffer);
    }
    lock.lock();
    request.served = true;
    // The slot leaves the ring only now, so a count of 0 means that no transfer is running either.
    firstToServe_ = (firstToServe_ + 1) % toServe_.size();
    --countToServe_;
    ++servedUnfinished_;
    if (awaiting_ && AwaitedReady()) served_.notify_one();
  }
}

void ThreadQueue::Await(std::size_t slot) {
  std::unique_lock lock(mutex_);
  if (!requests_[slot].served) {
    awaited_ = slot;
    // Capped by what can still be served: 1 served and 2 queued give 3, while 0 and 20 give 8.
    wanted_ = std::min(wakeBatch, servedUnfinished_ + countToServe_);
    awaiting_ = true;
    served_.wait(lock, [this] { return AwaitedReady(); });
    awaiting_ = false;
  }
  --servedUnfinished_;
}

Result<std::size_t, ReadFailure> ThreadQueue::FinishRead(std::size_t slot) {
  Await(slot);
  return requests_[slot].read;
}

Status ThreadQueue::FinishWrite(std::size_t slot) {
  Await(slot);
  return requests_[slot].written;
}

}  // namespace platform
