// The check of one block read back from the check file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace disktest {

// The index of the first of the block's blockSize / 4 little-endian words that is not
// expected, or none when all are. The spare bytes of a size that is not a multiple of 4 are
// never looked at. Pure; runs at memory speed.
std::optional<std::size_t> FirstDifferentWord(const std::byte* block, std::size_t blockSize,
                                              std::uint32_t expected);

}  // namespace disktest
