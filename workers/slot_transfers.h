// Transfers of one open file into and out of a few buffers of its own, several in flight at
// once through the file's queue where it keeps that many, else each made at once when started,
// through the file's own ReadAt and WriteAt, and its answer kept until it is finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/io_queue.h"
#include "platform/open_file.h"

namespace disktest {

class SlotTransfers {
 public:
  // buffers: one per slot, aligned for an unbuffered transfer, left alone while in flight.
  SlotTransfers(platform::OpenFile& file, std::vector<std::span<std::byte>> buffers);

  // A read of bytes at offset into the start of buffer slot, or a write of its first bytes.
  void StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes);
  void StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes);
  // Waits for the request of slot and gives its answer, as ReadAt or WriteAt gives it.
  platform::Result<std::size_t, platform::ReadFailure> FinishRead(std::size_t slot);
  platform::Status FinishWrite(std::size_t slot);

 private:
  platform::OpenFile& file_;
  std::vector<std::span<std::byte>> buffers_;
  std::vector<std::optional<platform::Result<std::size_t, platform::ReadFailure>>> reads_;
  std::vector<std::optional<platform::Status>> writes_;
  // Null where the file keeps fewer in flight than there are slots. Last: it waits for what is
  // in flight.
  std::unique_ptr<platform::IoQueue> queue_;
};

}  // namespace disktest
