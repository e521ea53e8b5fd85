// Whether bytes read from one place of a device may be the pattern written at another: a fake
// that maps one onto the other (it wraps within a stretch or two) gives that place's pattern
// back, sector by sector, where it should give what the place held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace disktest {

// The bytes of a sector, the least that a device maps anywhere on its own.
inline constexpr std::size_t PatternAliasSector = 512;

// Whether any whole sector of bytes holds one 32-bit word over and over that is the word of a
// block from firstBlock to firstBlock + blocks - 1 (block k holds k x increment). Data that
// holds no such sector cannot have come from those blocks' pattern; data that does may have.
bool MayHoldPatternOf(std::span<const std::byte> bytes, std::int64_t firstBlock,
                      std::int64_t blocks, std::uint32_t increment);

}  // namespace disktest
