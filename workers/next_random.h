// The process's one 15-bit pseudo-random generator, which places the random read requests.
#pragma once

#include <cstdint>

namespace disktest {

inline constexpr std::uint32_t RandomMultiplier = 22695477;
inline constexpr std::uint32_t RandomIncrement = 1;
inline constexpr std::uint32_t RandomMax = 0x7FFF;

// The state after one step from state: state x 22695477 + 1, modulo 2^32.
constexpr std::uint32_t NextRandomState(std::uint32_t state) {
  return state * RandomMultiplier + RandomIncrement;
}
// The draw that a new state gives: bits 16 to 30, 0 to 32767.
constexpr std::uint32_t RandomDrawOf(std::uint32_t state) { return (state >> 16) & RandomMax; }

// The next draw, 0 to 32767. Each draw is one indivisible update of the process-wide state, so
// two workers drawing at once never get the same step.
std::uint32_t NextRandom();

// Sets the state to seed and makes one draw that is thrown away.
void SeedRandom(std::uint32_t seed);

}  // namespace disktest
