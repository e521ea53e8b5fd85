// How many blocks a test keeps in flight, from what it was asked and its block size.
#include "core/queue_depth.h"

#include <gtest/gtest.h>

namespace disktest {
namespace {

TEST(BlocksInFlight, TheRequestCutToTheBytesInFlightAndOneThroughTheCache) {
  struct Case {
    std::int32_t requested;
    bool queued;
    std::int32_t blockSize;
    std::size_t blocks;
  };
  constexpr std::int32_t KiB = 1024;
  constexpr std::int32_t MiB = 1024 * KiB;
  const Case cases[] = {
      {0, true, 64 * KiB, DefaultQueueDepth},
      {0, false, 64 * KiB, 1},
      {32, false, 64 * KiB, 1},
      {1, true, 64 * KiB, 1},
      {256, true, 512, 256},
      {32, true, MiB, 16},
      {0, true, 8 * MiB, 2},
      {0, true, 2147483647, 1},
      {0, true, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlocksInFlight(c.requested, DefaultQueueDepth, c.queued, c.blockSize), c.blocks)
        << c.requested << " " << c.queued << " " << c.blockSize;
  }
}

}  // namespace
}  // namespace disktest
