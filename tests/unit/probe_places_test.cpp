/*
 * Checks the arithmetic that chooses which blocks of a device to test, with no device involved.
 * Each function is called with plain numbers and compared with places worked out by hand: a spread
 * over the whole device, a start for a flood of writes, points between two blocks, and the
 * divisors of a number. The small inputs pin exact values; the huge ones check that the results
 * stay in range and few.
 */
#include "workers/probe_places.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace disktest {
namespace {

TEST(ProbePlaces, TheSpreadHoldsZeroEveryPowerOfTwoEvenPlacesAndTheLastBlock) {
  const std::vector<std::int64_t> spread = SpreadBlocks(1000);
  // Sorted order comes first because the two searches below rely on it: adjacent_find sees only
  // neighbouring duplicates, and binary_search needs ascending values. The even places are 1000 *
  // i / 32 rounded down, so i = 1 gives 31 and i = 31 gives 968.
  EXPECT_TRUE(std::is_sorted(spread.begin(), spread.end()));
  EXPECT_EQ(std::adjacent_find(spread.begin(), spread.end()), spread.end());
  for (const std::int64_t expected :
       {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 31, 500, 968, 999}) {
    EXPECT_TRUE(std::binary_search(spread.begin(), spread.end(), expected)) << expected;
  }
  EXPECT_EQ(spread.back(), 999);
  // 0, ten powers of two, 31 even places, the last block: 43, none of them shared.
  EXPECT_EQ(spread.size(), 43u);
}

TEST(ProbePlaces, TheSpreadOfAHugeDeviceStaysInItAndSmall) {
  constexpr std::int64_t blocks = std::int64_t{1} << 40;  // 4 PiB of 4 KiB blocks
  const std::vector<std::int64_t> spread = SpreadBlocks(blocks);
  EXPECT_EQ(spread.back(), blocks - 1);
  // Block 0 and the powers 2^0 to 2^39 make 41, the even places and the last block 32. This is
  // only an upper bound, since an even place such as the middle, 2^39, is itself a power of two.
  EXPECT_LE(spread.size(), 41u + 32u);
  EXPECT_TRUE(std::all_of(spread.begin(), spread.end(),
                          [](std::int64_t b) { return b >= 0 && b < blocks; }));
  // In a device of one block, block 0 is also the last one and must appear once.
  EXPECT_EQ(SpreadBlocks(1), std::vector<std::int64_t>{0});
  EXPECT_TRUE(SpreadBlocks(0).empty());
}

struct FloodCase {
  std::int64_t count;
  std::int64_t blocks;
  // The first block of the flood, or -1 when it does not fit.
  std::int64_t start;
};

class ProbeFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ProbeFlood, StartsJustPastAPowerOfTwoBelowTheMiddle) {
  const FloodCase& c = GetParam();
  EXPECT_EQ(FloodStart(c.count, c.blocks), c.start);
}

// 513 is 512 + 1, and 256 blocks from there end at 769, exactly half of 1538. With 1537 blocks the
// middle is 768, one too few, so the answer is -1.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeFlood,
                         ::testing::Values(FloodCase{256, 16384, 513}, FloodCase{256, 1538, 513},
                                           FloodCase{256, 1537, -1}, FloodCase{1, 100, 5}));

struct BetweenCase {
  std::int64_t low;
  std::int64_t high;
  std::int64_t count;
  // Ascending, without duplicates, and without low or high themselves.
  std::vector<std::int64_t> points;
};

class ProbePointsBetween : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(ProbePointsBetween, SplitTheGapEvenlyInsideIt) {
  const BetweenCase& c = GetParam();
  EXPECT_EQ(PointsBetween(c.low, c.high, c.count), c.points);
}

// A gap of 131072 split by 4 points has steps of 26214.4, each point rounded down on its own, so
// the third is 78643 and not 3 * 26214 = 78642. Between 7 and 10 only two blocks exist, so fewer
// points than asked come back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbePointsBetween,
    ::testing::Values(BetweenCase{0, 10, 4, {2, 4, 6, 8}}, BetweenCase{100, 105, 4, {101, 102, 103, 104}},
                      BetweenCase{7, 10, 4, {8, 9}}, BetweenCase{7, 8, 4, {}}, BetweenCase{7, 7, 4, {}},
                      BetweenCase{0, 131072, 4, {26214, 52428, 78643, 104857}},
                      // No overflow at the top of the range.
                      BetweenCase{0, std::int64_t{1} << 62, 1, {std::int64_t{1} << 61}}));

TEST(ProbePlaces, DivisorsAscend) {
  EXPECT_EQ(Divisors(1), std::vector<std::int64_t>{1});
  EXPECT_EQ(Divisors(12), (std::vector<std::int64_t>{1, 2, 3, 4, 6, 12}));
  // The square root of a square pairs with itself and must be listed once.
  EXPECT_EQ(Divisors(49), (std::vector<std::int64_t>{1, 7, 49}));
  EXPECT_EQ(Divisors(97), (std::vector<std::int64_t>{1, 97}));
  EXPECT_EQ(Divisors(std::int64_t{1} << 40).size(), 41u);
}

}  // namespace
}  // namespace disktest
