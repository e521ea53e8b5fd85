/*
 * Advances one shared atomic state without a lock.
 */
#include "workers/next_random.h"

#include <atomic>

namespace disktest {
namespace {

std::atomic<std::uint32_t> randomState{0};

}  // namespace

std::uint32_t NextRandom() {
  std::uint32_t state = randomState.load();
  // A failed exchange puts the current state into state, so next must be computed again from it.
  std::uint32_t next = NextRandomState(state);
  while (!randomState.compare_exchange_weak(state, next)) next = NextRandomState(state);
  return RandomDrawOf(next);
}

void SeedRandom(std::uint32_t seed) {
  randomState.store(seed);
  NextRandom();
}

}  // namespace disktest
