// The queue of a file that keeps one request in flight: each request is made when it is
// finished, through the file's own ReadAt and WriteAt, the same calls in the same order as a
// loop that reads or writes one block after the other.
#pragma once

#include "platform/io_queue.h"

namespace platform {

class OneAtATimeQueue : public IoQueue {
 public:
  // Only the first buffer is used.
  OneAtATimeQueue(OpenFile& file, std::span<std::byte> buffer) : file_(file), buffer_(buffer) {}

  std::size_t Depth() const override { return 1; }
  void StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes) override;
  void StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes) override;
  Result<std::size_t, ReadFailure> FinishRead(std::size_t slot) override;
  Status FinishWrite(std::size_t slot) override;

 private:
  OpenFile& file_;
  std::span<std::byte> buffer_;
  std::int64_t offset_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace platform
