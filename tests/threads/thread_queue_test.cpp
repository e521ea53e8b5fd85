// The queue that grows a file through a thread of its own, fed and drained by the caller's
// thread the way a write's blocks are: every block lands where it was told, in any depth.
#include <gtest/gtest.h>

#include <cstring>

#include "core/aligned_block.h"
#include "platform/io_queue.h"
#include "platform/linux/linux_host.h"
#include "scratch_dir.h"

namespace linux_host {
namespace {

constexpr std::size_t Block = 4096;
constexpr std::size_t Blocks = 3000;

class ThreadQueueTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ThreadQueueTest, AppendedBlocksLandInOrderWhateverTheDepth) {
  disktest::testing::ScratchDir dir;
  LinuxHost host;
  auto opened = host.OpenCheckFile("data", platform::CheckFileOpening::CreateOrTruncate, {});
  ASSERT_TRUE(opened);
  const std::size_t depth = GetParam();
  const auto memory = disktest::AlignedBlock::Allocate(depth * Block);
  std::vector<std::span<std::byte>> buffers;
  for (std::size_t slot = 0; slot < depth; ++slot) {
    buffers.emplace_back(memory.Data() + slot * Block, Block);
  }
  {
    auto queue = (*opened)->Queue(buffers, platform::QueueUse::Appending);
    ASSERT_EQ(queue->Depth(), depth);
    for (std::size_t block = 0; block < Blocks; ++block) {
      const std::size_t slot = block % depth;
      if (block >= depth) {
        ASSERT_TRUE(queue->FinishWrite(slot)) << block;
      }
      std::memcpy(buffers[slot].data(), &block, sizeof block);
      queue->StartWrite(slot, static_cast<std::int64_t>(block * Block), Block);
    }
    // The last ones are left in flight: the queue makes them before it goes.
  }
  const auto check = disktest::AlignedBlock::Allocate(Block);
  for (std::size_t block = 0; block < Blocks; ++block) {
    ASSERT_TRUE((*opened)->ReadAt(static_cast<std::int64_t>(block * Block), {check.Data(), Block}));
    std::size_t stamped = 0;
    std::memcpy(&stamped, check.Data(), sizeof stamped);
    ASSERT_EQ(stamped, block);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ThreadQueueTest, ::testing::Values(2, 9, 33));

}  // namespace
}  // namespace linux_host
