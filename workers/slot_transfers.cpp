/*
 * Each slot pairs a buffer with one pending transfer: a start hands it to the file's queue or,
 * without one, makes it at once and keeps the answer for the matching finish.
 */
#include "workers/slot_transfers.h"

namespace disktest {

SlotTransfers::SlotTransfers(platform::OpenFile& file, std::vector<std::span<std::byte>> buffers)
    : file_(file), buffers_(buffers), reads_(buffers.size()), writes_(buffers.size()) {
  // buffers_ already holds copies of these spans, so the direct path still sees the same memory
  // after the move.
  queue_ = file.Queue(std::move(buffers), platform::QueueUse::Transfers);
  if (queue_->Depth() < buffers_.size()) queue_.reset();
}

void SlotTransfers::StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes) {
  if (queue_) return queue_->StartRead(slot, offset, bytes);
  reads_[slot] = file_.ReadAt(offset, buffers_[slot].first(bytes));
}

void SlotTransfers::StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes) {
  if (queue_) return queue_->StartWrite(slot, offset, bytes);
  writes_[slot] = file_.WriteAt(offset, buffers_[slot].first(bytes));
}

platform::Result<std::size_t, platform::ReadFailure> SlotTransfers::FinishRead(std::size_t slot) {
  if (queue_) return queue_->FinishRead(slot);
  // Filled only by an earlier StartRead of this slot; taking the answer empties it.
  auto read = std::move(*reads_[slot]);
  reads_[slot].reset();
  return read;
}

platform::Status SlotTransfers::FinishWrite(std::size_t slot) {
  if (queue_) return queue_->FinishWrite(slot);
  auto written = std::move(*writes_[slot]);
  writes_[slot].reset();
  return written;
}

}  // namespace disktest
