// Reads and writes of one open file kept in flight together, so that a device with a queue of
// its own is kept busy. Each request uses one of the buffers the queue was made with, and is
// finished when its caller asks for its answer, in whatever order the caller chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/open_file.h"

namespace platform {

class IoQueue {
 public:
  // Waits for every request still in flight: no transfer outlives the queue or its buffers.
  virtual ~IoQueue() = default;

  // How many requests may be in flight at once, one per buffer: buffers 0 to Depth() - 1.
  virtual std::size_t Depth() const = 0;
  // Starts a read of bytes bytes at offset into the start of buffer slot, or a write of the
  // first bytes bytes of buffer slot at offset. A slot holds one request until it is finished.
  virtual void StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes) = 0;
  virtual void StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes) = 0;
  // Waits for the request of slot and gives its answer, the same as ReadAt or WriteAt would
  // have given for it.
  virtual Result<std::size_t, ReadFailure> FinishRead(std::size_t slot) = 0;
  virtual Status FinishWrite(std::size_t slot) = 0;
};

}  // namespace platform
