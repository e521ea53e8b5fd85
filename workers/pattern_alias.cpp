/*
 * Sorts the words that the blocks' pattern would hold, then looks up the repeated word of each
 * uniform sector among them; a tail shorter than a sector is not looked at.
 */
#include "workers/pattern_alias.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace disktest {

bool MayHoldPatternOf(std::span<const std::byte> bytes, std::int64_t firstBlock,
                      std::int64_t blocks, std::uint32_t increment) {
  std::vector<std::uint32_t> values;
  // A negative count would otherwise convert to a huge size.
  values.reserve(static_cast<std::size_t>(std::max<std::int64_t>(blocks, 0)));
  for (std::int64_t k = firstBlock; k < firstBlock + blocks; ++k) {
    values.push_back(static_cast<std::uint32_t>(k) * increment);
  }
  // Products wrap modulo 2^32, so block order need not be the ascending order the binary search
  // relies on.
  std::sort(values.begin(), values.end());
  constexpr std::size_t word = sizeof(std::uint32_t);
  for (std::size_t at = 0; at + PatternAliasSector <= bytes.size(); at += PatternAliasSector) {
    const std::byte* const sector = bytes.data() + at;
    // One word over and over: the sector equals itself one word on.
    if (std::memcmp(sector, sector + word, PatternAliasSector - word) != 0) continue;
    std::uint32_t value = 0;
    std::memcpy(&value, sector, word);
    if (std::binary_search(values.begin(), values.end(), value)) return true;
  }
  return false;
}

}  // namespace disktest
