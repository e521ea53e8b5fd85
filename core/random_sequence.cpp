/*
 * Steps a shared state by compare-and-swap.
 */
#include "core/random_sequence.h"

namespace disktest {

RandomSequence::RandomSequence(std::uint32_t seed) : state_(seed) { Next(); }

std::uint32_t RandomSequence::Next() {
  std::uint32_t state = state_.load();
  std::uint32_t next = NextRandomState(state);
  while (!state_.compare_exchange_weak(state, next)) next = NextRandomState(state);
  // Drawn from the local value, as another thread may already have moved state_.
  return RandomDrawOf(next);
}

}  // namespace disktest
