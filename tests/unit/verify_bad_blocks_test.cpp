/*
 * Checks how damaged blocks of one size are turned into numbers of units of another size. A case
 * fills a DamageReport in its own block size, then DamagedBlockNumbers is asked in the case's unit
 * and its answer compared in order, so a repeated or misplaced number fails.
 */
#include "cli/verify_bad_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace disktest::cli {
namespace {

struct Damage {
  std::int64_t offset;
  DamageClass kind;
};

// Offsets in blocks are bytes; numbers count from 0 in steps of unit, whatever blockSize is.
struct BadBlocksCase {
  const char* name;
  std::int64_t blockSize;
  std::vector<Damage> blocks;
  std::int64_t unit;
  std::vector<std::int64_t> numbers;
};

class DamagedBlockNumbersTest : public ::testing::TestWithParam<BadBlocksCase> {};

TEST_P(DamagedBlockNumbersTest, NamesEveryUnitADamagedBlockTouchesOnce) {
  DamageReport report(GetParam().blockSize);
  // 1000 blocks reach well past the furthest damage in the table, which is block 10.
  report.SetWrittenBlocks(1000);
  for (const Damage& block : GetParam().blocks) report.AddBlock(block.offset, {block.kind});
  EXPECT_EQ(DamagedBlockNumbers(report, GetParam().unit), GetParam().numbers);
}

// A unit counts as soon as one damaged byte lies in it: the 1000-byte block at 4000 ends at 4999
// and so crosses 4096, which brings in unit 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBlockNumbersTest,
    ::testing::Values(
        BadBlocksCase{"none", 4096, {}, 4096, {}},
        BadBlocksCase{"one_block_one_unit", 4096, {{8192, DamageClass::Unreadable}}, 4096, {2}},
        BadBlocksCase{"a_block_of_many_units",
                      65536,
                      {{65536, DamageClass::Corrupted}},
                      16384,
                      {4, 5, 6, 7}},
        // Two blocks of other classes side by side, and one further on.
        BadBlocksCase{"extents_side_by_side",
                      4096,
                      {{0, DamageClass::Zeroed}, {4096, DamageClass::Unreadable},
                       {40960, DamageClass::Changed}},
                      4096,
                      {0, 1, 10}},
        // Blocks smaller than the unit share one: it is named once.
        BadBlocksCase{"units_shared_by_blocks",
                      1000,
                      {{0, DamageClass::Erased}, {2000, DamageClass::Corrupted},
                       {4000, DamageClass::Missing}},
                      4096,
                      {0, 1}},
        BadBlocksCase{"a_unit_of_a_byte", 3, {{6, DamageClass::Corrupted}}, 1, {6, 7, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest::cli
