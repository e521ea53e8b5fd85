// The blocks of a test in flight together, finished in the order they were started. The
// buffer of the block finished last is left alone until the next one is finished, so the
// bytes a failed or short read did not fill can be what one buffer read over and over would
// hold: the block before's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/aligned_block.h"
#include "core/run.h"
#include "platform/io_queue.h"

namespace disktest {

class BlockQueue {
 public:
  // Up to depth blocks of blockBytes in flight on file: the run's own block, and the others
  // allocated here. Fewer where memory is short or the file cannot queue: then one at a time
  // in the run's block, through the file's own calls.
  BlockQueue(platform::OpenFile& file, std::byte* runBlock, std::size_t blockBytes,
             std::size_t depth, platform::QueueUse use);

  // How many blocks may be in flight at once.
  std::size_t Depth() const { return depth_; }
  bool Full() const { return inFlight_ == depth_; }
  bool Empty() const { return inFlight_ == 0; }
  // The buffer of the next block to start.
  std::byte* NextBuffer() const { return buffers_[(oldest_ + inFlight_) % buffers_.size()]; }
  void StartRead(std::int64_t offset);
  void StartWrite(std::int64_t offset);

  // The oldest block in flight: where it was started and its buffer.
  std::int64_t OldestOffset() const { return offsets_[oldest_]; }
  std::byte* OldestBuffer() const { return buffers_[oldest_]; }
  // The buffer of the block finished last; null before the first. It is left alone until the
  // next block is finished.
  std::byte* PreviousBuffer() const { return previous_; }
  // Waits for the oldest block and gives its answer; it is no longer in flight.
  platform::Result<std::size_t, platform::ReadFailure> FinishRead();
  platform::Status FinishWrite();

 private:
  void Started(std::int64_t offset);
  void Finished();

  AlignedBlock more_;
  std::vector<std::byte*> buffers_;
  std::vector<std::int64_t> offsets_;
  std::size_t blockBytes_;
  std::size_t depth_ = 1;
  std::size_t oldest_ = 0;
  std::size_t inFlight_ = 0;
  std::byte* previous_ = nullptr;
  // Last: it waits for what is in flight before the buffers go.
  std::unique_ptr<platform::IoQueue> queue_;
};

// The run's blocks in flight on file, in its own block and up to depth; its outcome keeps how
// many the file took.
BlockQueue RunBlocks(RunContext& run, platform::OpenFile& file, std::size_t depth,
                     platform::QueueUse use = platform::QueueUse::Transfers);

}  // namespace disktest
