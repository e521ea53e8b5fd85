// Two workers drawing at once, as a stopped random read test and a new one may.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "workers/next_random.h"

namespace disktest {
namespace {

TEST(NextRandomThreads, DrawsAtOnceShareOneSequenceWithNoStepLostOrRepeated) {
  constexpr int perThread = 50000;
  SeedRandom(4242);
  std::vector<std::uint32_t> expected;
  for (int i = 0; i < 2 * perThread; ++i) expected.push_back(NextRandom());
  const std::uint32_t following = NextRandom();

  SeedRandom(4242);
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  std::thread a([&] {
    for (int i = 0; i < perThread; ++i) first.push_back(NextRandom());
  });
  std::thread b([&] {
    for (int i = 0; i < perThread; ++i) second.push_back(NextRandom());
  });
  a.join();
  b.join();

  // Every step was taken once: the draws are those of the sequence, and it goes on from its
  // end. A lost update would repeat a draw and leave the state a step behind.
  std::vector<std::uint32_t> drawn = first;
  drawn.insert(drawn.end(), second.begin(), second.end());
  std::sort(drawn.begin(), drawn.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(NextRandom(), following);
}

}  // namespace
}  // namespace disktest
