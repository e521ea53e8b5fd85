// The 15-bit pseudo-random sequence that places the random read requests. Each program holds
// its own and hands it to every test it starts, so its tests go on where the last one left it,
// and tests of other owners draw from sequences of their own.
#pragma once

#include <atomic>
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

class RandomSequence {
 public:
  // Sets the state to seed and makes one draw that is thrown away.
  explicit RandomSequence(std::uint32_t seed);
  RandomSequence(const RandomSequence&) = delete;
  RandomSequence& operator=(const RandomSequence&) = delete;

  // The next draw, 0 to 32767. Each draw is one indivisible update of the state, so two tests
  // drawing at once (a stopped random read and a new one) never get the same step.
  std::uint32_t Next();

 private:
  std::atomic<std::uint32_t> state_;
};

}  // namespace disktest
