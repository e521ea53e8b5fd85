/*
 * Pins the random generator to exact numbers: a seed sets one shared state, each step advances it
 * modulo 2^32, and a draw is 15 bits of it.
 */
#include "workers/next_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace disktest {
namespace {

std::vector<std::uint32_t> Draws(int count) {
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(NextRandom());
  return draws;
}

TEST(NextRandomTest, FromStateOneDrawsTheKnownSequence) {
  // Seeding with 0 leaves the state at 1 after its thrown-away draw.
  SeedRandom(0);
  // The first draw is 346 because the step from 1 gives 22695478, and that shifted right by 16 is
  // 346.
  EXPECT_EQ(Draws(6), (std::vector<std::uint32_t>{346, 130, 10982, 1090, 11656, 7117}));
}

TEST(NextRandomTest, SeedingThrowsOneDrawAwayAndRestartsTheSequence) {
  SeedRandom(12345);
  const std::vector<std::uint32_t> first = Draws(4);
  EXPECT_EQ(first, (std::vector<std::uint32_t>{24996, 10921, 23577, 19316}));
  SeedRandom(12345);
  EXPECT_EQ(Draws(4), first);
}

TEST(NextRandomTest, StepWrapsModulo2To32AndDrawKeepsBits16To30) {
  EXPECT_EQ(NextRandomState(1), 22695478u);
  // 0xFFFFFFFF acts as -1 here: 1 - 22695477 + 2^32 is 4272271820.
  EXPECT_EQ(NextRandomState(0xFFFFFFFF), 4272271820u);
  EXPECT_EQ(RandomDrawOf(0xFFFFFFFF), 0x7FFFu);
  EXPECT_EQ(RandomDrawOf(0x80000000), 0u);  // bit 31 is not part of a draw
  EXPECT_EQ(RandomDrawOf(0x0001FFFF), 1u);
}

TEST(NextRandomTest, EveryDrawIsFifteenBits) {
  SeedRandom(0xDEADBEEF);
  std::uint32_t largest = 0;
  for (std::uint32_t draw : Draws(100000)) largest = std::max(largest, draw);
  // Equality asks for both that no draw passes the maximum and that the maximum turns up.
  EXPECT_EQ(largest, RandomMax);
}

}  // namespace
}  // namespace disktest
