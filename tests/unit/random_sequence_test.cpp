/*
 * Pins the random number generator to known values, so that a seed gives the same draws on every
 * run. Each step multiplies a 32-bit state by 22695477 and adds 1; a draw is bits 16 to 30 of the
 * new state.
 */
#include "core/random_sequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace disktest {
namespace {

std::vector<std::uint32_t> Draws(RandomSequence& random, int count) {
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(random.Next());
  return draws;
}

TEST(RandomSequenceTest, FromStateOneDrawsTheKnownSequence) {
  // Seeding with 0 leaves the state at 1 after its thrown-away draw.
  RandomSequence random(0);
  // The state after 1 is 22695478, and shifted right by 16 bits that is 346, the first draw.
  EXPECT_EQ(Draws(random, 6), (std::vector<std::uint32_t>{346, 130, 10982, 1090, 11656, 7117}));
}

TEST(RandomSequenceTest, SeedingThrowsOneDrawAwayAndAnEqualSeedGivesTheSameSequence) {
  RandomSequence random(12345);
  const std::vector<std::uint32_t> first = Draws(random, 4);
  EXPECT_EQ(first, (std::vector<std::uint32_t>{24996, 10921, 23577, 19316}));
  RandomSequence again(12345);
  EXPECT_EQ(Draws(again, 4), first);
}

TEST(RandomSequenceTest, StepWrapsModulo2To32AndDrawKeepsBits16To30) {
  EXPECT_EQ(NextRandomState(1), 22695478u);
  // 0xFFFFFFFF acts as -1, so the step gives -22695476, which is 4272271820 modulo 2^32.
  EXPECT_EQ(NextRandomState(0xFFFFFFFF), 4272271820u);
  EXPECT_EQ(RandomDrawOf(0xFFFFFFFF), 0x7FFFu);
  EXPECT_EQ(RandomDrawOf(0x80000000), 0u);  // bit 31 is not part of a draw
  EXPECT_EQ(RandomDrawOf(0x0001FFFF), 1u);
}

TEST(RandomSequenceTest, EveryDrawIsFifteenBits) {
  RandomSequence random(0xDEADBEEF);
  std::uint32_t largest = 0;
  for (std::uint32_t draw : Draws(random, 100000)) largest = std::max(largest, draw);
  // Equality checks both that no draw exceeds the limit and that the limit is reached.
  EXPECT_EQ(largest, RandomMax);
}

TEST(RandomSequenceTest, TwoSequencesOfOneSeedDrawApartFromEachOther) {
  // Before, one state served the whole process: the second sequence went on from the first.
  RandomSequence first(4242);
  RandomSequence second(4242);
  std::vector<std::uint32_t> interleaved[2];
  // Drawing in turn matters: with a shared state each sequence would get only every other number.
  for (int i = 0; i < 10; ++i) {
    interleaved[0].push_back(first.Next());
    interleaved[1].push_back(second.Next());
  }
  RandomSequence alone(4242);
  const std::vector<std::uint32_t> expected = Draws(alone, 10);
  EXPECT_EQ(interleaved[0], expected);
  EXPECT_EQ(interleaved[1], expected);
}

}  // namespace
}  // namespace disktest
