// Where the probe writes, in blocks of the probe's size: pure arithmetic, tested from tables.
#pragma once

#include <cstdint>
#include <vector>

namespace disktest {

// Places spread across every power of two between them.
inline constexpr std::int64_t ProbeEvenPlaces = 32;

// The blocks of the first pass over a device of blocks blocks, ascending and distinct: block 0,
// every power of two, ProbeEvenPlaces evenly spaced and the last block. A device that ignores
// the high bits of an address (a wrap at a power of two) puts the first power of two at or
// beyond its size onto block 0; the even places find what lies between.
std::vector<std::int64_t> SpreadBlocks(std::int64_t blocks);

// The first block of the run of count blocks written to push the pass out of a write cache: just
// past a power of two, so that only the even places can fall in it (and are stepped over); -1
// when the device is too small to hold it below its middle.
std::int64_t FloodStart(std::int64_t count, std::int64_t blocks);

// Up to count blocks strictly between low and high, evenly spaced and ascending: every block
// between them when no more than count fit.
std::vector<std::int64_t> PointsBetween(std::int64_t low, std::int64_t high, std::int64_t count);

// The divisors of value (> 0), ascending.
std::vector<std::int64_t> Divisors(std::int64_t value);

}  // namespace disktest
