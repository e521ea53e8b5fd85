// Where the trace replay reads a record: sectors beyond the target's span are folded into it.
#pragma once

#include <cstdint>

namespace disktest {

inline constexpr std::int64_t ReplaySectorBytes = 512;
// No read starts later than this before the end of the target.
inline constexpr std::int64_t ReplayEndReserve = 8192;

// The highest start sector used unchanged on a target of size bytes: (size - 8192) / 512, or 0
// for a target below 8 KiB.
constexpr std::int64_t ReplaySpan(std::int64_t size) {
  return size < ReplayEndReserve ? 0 : (size - ReplayEndReserve) / ReplaySectorBytes;
}

// The sector a record that names startSector reads at: above span, startSector modulo span. A
// span of 0 or less (a target below 8,704 bytes) has no room to fold into, so it reads at 0.
constexpr std::uint64_t ReplaySector(std::uint32_t startSector, std::int64_t span) {
  if (span <= 0) return 0;
  if (startSector <= span) return startSector;
  return startSector % static_cast<std::uint32_t>(span);  // span < startSector < 2^32 here
}

}  // namespace disktest
