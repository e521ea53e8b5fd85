// Where a random read request starts, from two draws of the generator.
#pragma once

#include <cstdint>

namespace disktest {

inline constexpr std::int64_t RequestAlignment = 512;

// The start of a request of requestSize bytes in a target of size bytes (size >= 0): the high
// draw reduced modulo the size's high 32 bits, the low draw modulo its low 32 bits, joined as
// high x 2^32 + low and aligned down to 512. A zero half takes 0 for high and the draw itself
// for low. A request that would reach the end of the target is moved back to end exactly there.
std::int64_t RequestOffset(std::int64_t size, std::int32_t requestSize, std::uint32_t highDraw,
                           std::uint32_t lowDraw);

}  // namespace disktest
