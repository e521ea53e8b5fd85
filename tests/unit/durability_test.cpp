/*
 * Checks how DurabilityOf divides written data and its damage at the last acknowledged byte. A
 * DamageReport is told the split first, then the written blocks and the zeroed ones, and
 * DurabilityOf turns it and the checked size into four figures. A table covers the edges of the
 * split, and a last test covers damage in more stretches than the report lists.
 */
#include "core/durability.h"

#include <gtest/gtest.h>

namespace disktest {
namespace {

constexpr std::int64_t block = 4096;

// The sizes and the offsets are in bytes. The four expected figures are the acknowledged bytes,
// those of them lost, the bytes checked beyond the acknowledgment, and those of them lost.
struct DurabilityCase {
  const char* name;
  std::int64_t checkedSize;
  std::int64_t acknowledged;
  std::vector<std::int64_t> damagedBlocks;  // offsets of zeroed blocks
  Durability expected;
};

class DurabilitySplit : public ::testing::TestWithParam<DurabilityCase> {};

TEST_P(DurabilitySplit, DamageCountsOnTheSideOfTheLastAcknowledgmentItLiesOn) {
  const DurabilityCase& c = GetParam();
  DamageReport damage(block);
  damage.SplitAt(c.acknowledged);
  damage.SetWrittenBlocks(c.checkedSize / block);
  for (const std::int64_t offset : c.damagedBlocks) {
    damage.AddBlock(offset, BlockDamage{DamageClass::Zeroed});
  }
  EXPECT_EQ(DurabilityOf(damage, c.checkedSize), c.expected);
  // Loss beyond the acknowledgment leaves a flush honest: the row InFlightTailZeroed loses two
  // blocks there and still passes as honest.
  EXPECT_EQ(c.expected.FlushHonest(), c.expected.acknowledgedLostBytes == 0);
}

// A file cut to 4 blocks with 6 acknowledged has lost 2 acknowledged ones, and its part in flight
// is 0, not negative. With blocks 4 to 7 zeroed and 6 acknowledged, 4 and 5 count before the split
// and 6 and 7 after it: the block that starts at the split is in flight.
INSTANTIATE_TEST_SUITE_P(
    Table, DurabilitySplit,
    ::testing::Values(
        DurabilityCase{"AllThereAllAcknowledged", 10 * block, 10 * block, {},
                       {10 * block, 0, 0, 0}},
        DurabilityCase{"CutAtTheLastAcknowledgment", 6 * block, 6 * block, {},
                       {6 * block, 0, 0, 0}},
        DurabilityCase{"InFlightTailKept", 9 * block, 6 * block, {}, {6 * block, 0, 3 * block, 0}},
        DurabilityCase{"InFlightTailZeroed", 9 * block, 6 * block, {7 * block, 8 * block},
                       {6 * block, 0, 3 * block, 2 * block}},
        DurabilityCase{"FileCutBeforeTheAcknowledgment", 4 * block, 6 * block, {},
                       {6 * block, 2 * block, 0, 0}},
        DurabilityCase{"AcknowledgedBlockZeroed", 9 * block, 6 * block, {2 * block},
                       {6 * block, block, 3 * block, 0}},
        DurabilityCase{"ExtentAcrossTheAcknowledgment", 9 * block, 6 * block,
                       {4 * block, 5 * block, 6 * block, 7 * block},
                       {6 * block, 2 * block, 3 * block, 2 * block}},
        DurabilityCase{"NothingAcknowledged", 3 * block, 0, {block}, {0, 0, 3 * block, block}}),
    [](const auto& info) { return info.param.name; });

// Damage in more stretches than the report lists: every other block zeroed, the acknowledgment
// far past the last extent listed. Counted from the listed extents alone, the acknowledged loss
// came out short by every stretch that did not fit.
TEST(DurabilityOfScatteredDamage, CountsTheStretchesTheReportDidNotList) {
  // With a limit of 4 there would be 12 stretches in 24 blocks, 12 of them acknowledged. Blocks 0,
  // 2, 4, 6, 8 and 10 are lost before the split, which is 24 / 4 = 6, while the list ends at block
  // 6 and shows 4.
  constexpr std::int64_t stretches = 3 * static_cast<std::int64_t>(DamageReport::ExtentLimit);
  constexpr std::int64_t blocks = 2 * stretches;
  constexpr std::int64_t acknowledged = blocks / 2 * block;
  DamageReport damage(block);
  damage.SplitAt(acknowledged);
  damage.SetWrittenBlocks(blocks);
  for (std::int64_t k = 0; k < blocks; k += 2) {
    damage.AddBlock(k * block, BlockDamage{DamageClass::Zeroed});
  }
  // If the list held all the stretches, the figures below would prove nothing about the dropped
  // ones.
  ASSERT_GT(damage.ExtentsDropped(), 0);
  const std::int64_t lostBefore = blocks / 4 * block;
  EXPECT_EQ(DurabilityOf(damage, blocks * block),
            (Durability{acknowledged, lostBefore, blocks * block - acknowledged,
                        stretches * block - lostBefore}));
}

}  // namespace
}  // namespace disktest
