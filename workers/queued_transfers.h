// Reads or writes of one file kept in flight together, each answered in its own place. The
// probe's blocks and their put-back are a few hundred small transfers at scattered places, each
// a round trip to the device that need not wait for the one before it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/aligned_block.h"
#include "platform/io_queue.h"
#include "platform/open_file.h"

namespace disktest {

struct Transfer {
  Transfer(std::int64_t at, std::span<std::byte> into) : offset(at), bytes(into) {}

  std::int64_t offset = 0;
  std::span<std::byte> bytes;  // read into, or written from; any alignment
  // Its answer:
  std::size_t moved = 0;        // bytes read (fewer at the end of the file) or written
  platform::SystemError error;  // none where it went through
  double seconds = 0;           // from its start to its answer, others in flight beside it

  bool Whole() const { return error.kind == platform::ErrorKind::None && moved == bytes.size(); }
};

class QueuedTransfers {
 public:
  // Up to depth transfers of up to slotBytes each in flight on file; one at a time where memory
  // is short or the file cannot queue.
  QueuedTransfers(platform::OpenFile& file, std::size_t slotBytes, std::size_t depth);

  // Makes every transfer, those in flight together finished in the order given; a transfer
  // larger than a slot fails with BadParameter and moves nothing. Transfers whose places
  // overlap may reach the file in any order.
  void Read(std::span<Transfer> transfers) { Run(transfers, false); }
  void Write(std::span<Transfer> transfers) { Run(transfers, true); }

 private:
  using Clock = std::chrono::steady_clock;

  void Run(std::span<Transfer> transfers, bool write);
  void Finish(Transfer& transfer, std::size_t slot, bool write);

  std::size_t slotBytes_;
  std::vector<Clock::time_point> started_;  // of each slot's transfer
  AlignedBlock buffers_;
  // Last: it waits for what is in flight before the buffers go.
  std::unique_ptr<platform::IoQueue> queue_;
};

}  // namespace disktest
