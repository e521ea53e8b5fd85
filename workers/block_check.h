// The check of one block read back from the check file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace disktest {

// Word index of a block, as the pattern stores it (little-endian, as the machine's own order).
inline std::uint32_t WordAt(const std::byte* block, std::size_t index) {
  std::uint32_t word;
  std::memcpy(&word, block + 4 * index, sizeof word);
  return word;
}

// The index of the first of the block's blockSize / 4 little-endian words that is not
// expected, or none when all are. The spare bytes of a size that is not a multiple of 4 are
// never looked at. Pure; runs at memory speed.
std::optional<std::size_t> FirstDifferentWord(const std::byte* block, std::size_t blockSize,
                                              std::uint32_t expected);

}  // namespace disktest
