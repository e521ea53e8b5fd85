#include "core/aligned_block.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/memory_pages.h"

namespace disktest {
namespace {

std::uintptr_t Address(const AlignedBlock& block) {
  return reinterpret_cast<std::uintptr_t>(block.Data());
}

bool AllZero(const AlignedBlock& block) {
  return std::all_of(block.Data(), block.Data() + block.Size(),
                     [](std::byte b) { return b == std::byte{0}; });
}

// Unbuffered I/O needs page alignment; a large block gets a large-page boundary so that large
// pages can back all of it. Either way the block is all zero and its pages are touched.
TEST(AlignedBlock, SmallBlocksArePageAlignedAndLargeOnesLargePageAligned) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t size : {std::size_t{1}, std::size_t{1001}, std::size_t{65536}}) {
    const AlignedBlock block = AlignedBlock::Allocate(size);
    ASSERT_TRUE(block);
    EXPECT_EQ(block.Size(), size);
    EXPECT_EQ(Address(block) % page, 0u) << size;
    EXPECT_TRUE(AllZero(block)) << size;
  }
  const std::size_t largePage = platform::LargePageSize();
  if (largePage == 0) GTEST_SKIP() << "this system has no large pages";
  const AlignedBlock large = AlignedBlock::Allocate(4 * largePage + 4096);
  ASSERT_TRUE(large);
  EXPECT_EQ(Address(large) % largePage, 0u);
  EXPECT_TRUE(AllZero(large));
}

TEST(AlignedBlock, ZeroBytesGiveNoBlock) {
  AlignedBlock block = AlignedBlock::Allocate(0);
  EXPECT_FALSE(block);
  EXPECT_EQ(block.Data(), nullptr);
}

}  // namespace
}  // namespace disktest
