// Two workers drawing at once from one sequence, as a stopped random read test and a new one of
// the same program may.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/random_sequence.h"

namespace disktest {
namespace {

TEST(RandomSequenceThreads, DrawsAtOnceShareOneSequenceWithNoStepLostOrRepeated) {
  constexpr int perThread = 50000;
  RandomSequence reference(4242);
  std::vector<std::uint32_t> expected;
  for (int i = 0; i < 2 * perThread; ++i) expected.push_back(reference.Next());
  const std::uint32_t following = reference.Next();

  RandomSequence random(4242);
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  std::thread a([&] {
    for (int i = 0; i < perThread; ++i) first.push_back(random.Next());
  });
  std::thread b([&] {
    for (int i = 0; i < perThread; ++i) second.push_back(random.Next());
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
  EXPECT_EQ(random.Next(), following);
}

}  // namespace
}  // namespace disktest
