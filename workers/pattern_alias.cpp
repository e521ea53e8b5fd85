#include "workers/pattern_alias.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace disktest {

bool MayHoldPatternOf(std::span<const std::byte> bytes, std::int64_t firstBlock,
                      std::int64_t blocks, std::uint32_t increment) {
  constexpr std::size_t words = PatternAliasSector / sizeof(std::uint32_t);
  std::vector<std::uint32_t> values;
  values.reserve(static_cast<std::size_t>(std::max<std::int64_t>(blocks, 0)));
  for (std::int64_t k = firstBlock; k < firstBlock + blocks; ++k) {
    values.push_back(static_cast<std::uint32_t>(k) * increment);
  }
  std::sort(values.begin(), values.end());
  for (std::size_t at = 0; at + PatternAliasSector <= bytes.size(); at += PatternAliasSector) {
    std::uint32_t sector[words];
    std::memcpy(sector, bytes.data() + at, PatternAliasSector);
    if (!std::all_of(sector + 1, sector + words, [&](std::uint32_t w) { return w == sector[0]; })) {
      continue;
    }
    if (std::binary_search(values.begin(), values.end(), sector[0])) return true;
  }
  return false;
}

}  // namespace disktest
