#include "workers/pattern_alias.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "workers/block_pattern.h"

namespace disktest {
namespace {

constexpr std::size_t Block = 4096;

// Blocks 11 to 14 of the pattern with increment 3, as the write puts them.
std::vector<std::byte> PatternBlocks(std::int64_t first, std::int64_t blocks,
                                     std::uint32_t increment) {
  std::vector<std::byte> bytes(static_cast<std::size_t>(blocks) * Block);
  for (std::int64_t i = 0; i < blocks; ++i) {
    FillPattern(bytes.data() + static_cast<std::size_t>(i) * Block, Block,
                static_cast<std::uint32_t>(first + i) * increment);
  }
  return bytes;
}

std::vector<std::byte> Noise(std::size_t size) {
  std::vector<std::byte> bytes(size);
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::byte>(x >> 24);
  }
  return bytes;
}

struct AliasCase {
  const char* name;
  std::vector<std::byte> bytes;
  bool may;
};

class PatternAlias : public ::testing::TestWithParam<AliasCase> {};

// The stretch before is blocks 11 to 14, increment 3.
TEST_P(PatternAlias, FindsTheStretchBeforesPatternInWholeSectors) {
  EXPECT_EQ(MayHoldPatternOf(GetParam().bytes, 11, 4, 3), GetParam().may);
}

std::vector<std::byte> NoiseWithSectorAt(std::size_t at, const std::vector<std::byte>& from,
                                         std::size_t fromAt) {
  std::vector<std::byte> bytes = Noise(4 * Block);
  std::memcpy(bytes.data() + at, from.data() + fromAt, PatternAliasSector);
  return bytes;
}

const auto Before = PatternBlocks(11, 4, 3);

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternAlias,
    ::testing::Values(
        AliasCase{"data", Noise(4 * Block), false},
        AliasCase{"zeros", std::vector<std::byte>(4 * Block), false},
        AliasCase{"the_pattern_itself", Before, true},
        // A fake that maps at a sector's offset, not a block's.
        AliasCase{"one_sector_of_it_anywhere", NoiseWithSectorAt(7 * 512, Before, 3 * Block + 512),
                  true},
        // Its own pattern (an earlier destructive write), not the stretch before's.
        AliasCase{"the_next_blocks_pattern", PatternBlocks(15, 4, 3), false},
        AliasCase{"a_sector_of_the_block_after",
                  NoiseWithSectorAt(0, PatternBlocks(15, 1, 3), 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

// With increment 0 every block of the pattern is zeros: zeros may be it.
TEST(PatternAliasZero, ZerosMayBeThePatternOfIncrementZero) {
  EXPECT_TRUE(MayHoldPatternOf(std::vector<std::byte>(Block), 11, 4, 0));
}

}  // namespace
}  // namespace disktest
