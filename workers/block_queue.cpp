/*
 * Runs a ring of buffers over the platform queue: a start takes the slot after the newest block in
 * flight, a finish waits for the oldest slot and then gives it up. Buffers, offsets and the queue
 * share the same slot numbers. Callers start only while not Full and finish only while not Empty,
 * since nothing here checks.
 */
#include "workers/block_queue.h"

namespace disktest {

BlockQueue::BlockQueue(platform::OpenFile& file, std::byte* runBlock, std::size_t blockBytes,
                       std::size_t depth, platform::QueueUse use)
    : blockBytes_(blockBytes) {
  buffers_.push_back(runBlock);
  // One buffer more than the depth: the one finished last stays as it is.
  if (depth > 1) more_ = AlignedBlock::Allocate(depth * blockBytes);
  for (std::size_t i = 0; more_ && i < depth; ++i) {
    buffers_.push_back(more_.Data() + i * blockBytes);
  }
  std::vector<std::span<std::byte>> spans;
  for (std::byte* buffer : buffers_) spans.emplace_back(buffer, blockBytes);
  queue_ = file.Queue(std::move(spans), use);
  // All or nothing: a queue that cannot take every buffer leaves only slot 0, the run's own block.
  if (queue_->Depth() < buffers_.size()) {
    buffers_.resize(1);
    more_.Release();
  }
  // A depth of 4 makes 5 buffers, so 4 in flight.
  depth_ = buffers_.size() == 1 ? 1 : buffers_.size() - 1;
  offsets_.resize(buffers_.size());
}

void BlockQueue::Started(std::int64_t offset) {
  // With 5 buffers, oldest_ 3 and 2 in flight, the slot is 5 % 5 = 0.
  offsets_[(oldest_ + inFlight_) % buffers_.size()] = offset;
  ++inFlight_;
}

void BlockQueue::StartRead(std::int64_t offset) {
  queue_->StartRead((oldest_ + inFlight_) % buffers_.size(), offset, blockBytes_);
  Started(offset);
}

void BlockQueue::StartWrite(std::int64_t offset) {
  queue_->StartWrite((oldest_ + inFlight_) % buffers_.size(), offset, blockBytes_);
  Started(offset);
}

void BlockQueue::Finished() {
  // With a single buffer, the next start reuses this one.
  previous_ = buffers_[oldest_];
  oldest_ = (oldest_ + 1) % buffers_.size();
  --inFlight_;
}

platform::Result<std::size_t, platform::ReadFailure> BlockQueue::FinishRead() {
  auto read = queue_->FinishRead(oldest_);
  Finished();
  return read;
}

platform::Status BlockQueue::FinishWrite() {
  auto written = queue_->FinishWrite(oldest_);
  Finished();
  return written;
}

BlockQueue RunBlocks(RunContext& run, platform::OpenFile& file, std::size_t depth,
                     platform::QueueUse use) {
  BlockQueue blocks(file, run.IoBuffer(), static_cast<std::size_t>(run.BlockSize()), depth, use);
  run.Outcome().blocksInFlight = static_cast<std::int64_t>(blocks.Depth());
  return blocks;
}

}  // namespace disktest
