// The queue of a real file: requests in flight together, finished in any order, each answered
// as the file's own read or write of it would be answered.
#include "platform/io_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/aligned_block.h"
#include "direct_io_probe.h"
#include "platform/linux/linux_host.h"
#include "scratch_dir.h"

namespace linux_host {
namespace {

using disktest::AlignedBlock;
using disktest::testing::ScratchDir;
using platform::CheckFileOpening;

constexpr std::size_t Block = 4096;
constexpr std::size_t Depth = 4;

// Every queue a file gives: through the system's cache or around it, for any requests or for
// writes that grow the file, which a thread of the queue's own makes one after another.
struct QueueCase {
  bool unbuffered;
  platform::QueueUse use;
};

class IoQueueTest : public ::testing::TestWithParam<QueueCase> {
 protected:
  void SetUp() override {
    if (Unbuffered()) {
      if (const std::string problem = disktest::testing::NoUnbufferedOpenIn(dir_.Path());
          !problem.empty()) {
        GTEST_SKIP() << problem;
      }
    }
    auto opened = host_.OpenCheckFile("data", CheckFileOpening::CreateOrTruncate,
                                      {.unbuffered = Unbuffered()});
    ASSERT_TRUE(opened);
    file_ = std::move(*opened);
  }
  bool Unbuffered() const { return GetParam().unbuffered; }
  platform::QueueUse Use() const { return GetParam().use; }
  std::byte* Buffer(std::size_t slot) const { return memory_.Data() + slot * Block; }
  std::vector<std::span<std::byte>> Buffers(std::size_t count) const {
    std::vector<std::span<std::byte>> buffers;
    for (std::size_t slot = 0; slot < count; ++slot) buffers.emplace_back(Buffer(slot), Block);
    return buffers;
  }

  ScratchDir dir_;
  LinuxHost host_;
  platform::File file_;
  AlignedBlock memory_ = AlignedBlock::Allocate(Depth * Block);
  AlignedBlock check_ = AlignedBlock::Allocate(Block);
};

TEST_P(IoQueueTest, WritesAndReadsInFlightTogetherLandWhereTheyAreTold) {
  auto queue = file_->Queue(Buffers(Depth), Use());
  ASSERT_EQ(queue->Depth(), Depth) << "io_uring is missing or refused, or no thread";
  for (std::size_t slot = 0; slot < Depth; ++slot) {
    std::memset(Buffer(slot), 'a' + static_cast<int>(slot), Block);
    // Backwards, so that no block lands where the one before it ended.
    queue->StartWrite(slot, static_cast<std::int64_t>((Depth - 1 - slot) * Block), Block);
  }
  for (std::size_t slot : {2u, 0u, 3u, 1u}) EXPECT_TRUE(queue->FinishWrite(slot)) << slot;
  for (std::size_t slot = 0; slot < Depth; ++slot) {
    std::memset(Buffer(slot), 0, Block);
    queue->StartRead(slot, static_cast<std::int64_t>(slot * Block), Block);
  }
  for (std::size_t slot : {3u, 1u, 0u, 2u}) {
    const auto read = queue->FinishRead(slot);
    ASSERT_TRUE(read) << slot;
    EXPECT_EQ(*read, Block);
    EXPECT_EQ(static_cast<char>(Buffer(slot)[0]), 'a' + static_cast<int>(Depth - 1 - slot));
  }
}

// The end of the file, beyond it, a short last block and a place before the start: the queue
// answers as the file's own read does, bytes, failure and the bytes got before it alike.
TEST_P(IoQueueTest, EveryReadIsAnsweredAsTheFilesOwnRead) {
  std::memset(check_.Data(), 'x', Block);
  for (std::int64_t at = 0; at < 2; ++at) {
    ASSERT_TRUE(file_->WriteAt(at * static_cast<std::int64_t>(Block), {check_.Data(), Block}));
  }
  // A last block of 100 bytes: an unbuffered read of it ends short, mid-sector.
  std::filesystem::resize_file(dir_.Path() / "data", 2 * Block + 100);
  const std::vector<std::int64_t> offsets = {0, static_cast<std::int64_t>(2 * Block),
                                             static_cast<std::int64_t>(3 * Block), -512};
  auto queue = file_->Queue(Buffers(Depth), Use());
  for (std::size_t slot = 0; slot < offsets.size(); ++slot) {
    queue->StartRead(slot, offsets[slot], Block);
  }
  for (std::size_t slot = offsets.size(); slot-- > 0;) {
    const auto queued = queue->FinishRead(slot);
    const auto own = file_->ReadAt(offsets[slot], {check_.Data(), Block});
    ASSERT_EQ(queued.Ok(), own.Ok()) << offsets[slot];
    if (own) {
      EXPECT_EQ(*queued, *own) << offsets[slot];
    } else {
      EXPECT_EQ(queued.Error().error.kind, own.Error().error.kind) << offsets[slot];
      EXPECT_EQ(queued.Error().bytesGot, own.Error().bytesGot) << offsets[slot];
    }
  }
}

// One buffer, or a file that cannot queue: one request at a time, through the file's calls.
TEST_P(IoQueueTest, OneBufferIsOneAtATime) {
  auto queue = file_->Queue(Buffers(1), Use());
  EXPECT_EQ(queue->Depth(), 1u);
  std::memset(Buffer(0), 'q', Block);
  queue->StartWrite(0, 0, Block);
  EXPECT_TRUE(queue->FinishWrite(0));
  EXPECT_EQ(std::filesystem::file_size(dir_.Path() / "data"), Block);
}

// No transfer outlives the queue: what was started and never finished is on the file once the
// queue has gone.
TEST_P(IoQueueTest, WhatWasStartedIsMadeBeforeTheQueueGoes) {
  {
    auto queue = file_->Queue(Buffers(Depth), Use());
    for (std::size_t slot = 0; slot < Depth; ++slot) {
      std::memset(Buffer(slot), 'k' + static_cast<int>(slot), Block);
      queue->StartWrite(slot, static_cast<std::int64_t>(slot * Block), Block);
    }
    EXPECT_TRUE(queue->FinishWrite(0));
  }
  for (std::size_t slot = 0; slot < Depth; ++slot) {
    ASSERT_TRUE(file_->ReadAt(static_cast<std::int64_t>(slot * Block), {check_.Data(), Block}));
    EXPECT_EQ(static_cast<char>(check_.Data()[Block - 1]), 'k' + static_cast<int>(slot)) << slot;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryQueue, IoQueueTest,
    ::testing::Values(QueueCase{false, platform::QueueUse::Transfers},
                      QueueCase{true, platform::QueueUse::Transfers},
                      QueueCase{false, platform::QueueUse::Appending},
                      QueueCase{true, platform::QueueUse::Appending}),
    [](const ::testing::TestParamInfo<QueueCase>& info) {
      return std::string(info.param.unbuffered ? "Unbuffered" : "Cached") +
             (info.param.use == platform::QueueUse::Appending ? "Appending" : "Transfers");
    });

}  // namespace
}  // namespace linux_host
