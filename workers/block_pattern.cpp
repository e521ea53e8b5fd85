#include "block_pattern.h"

#include <bit>
#include <cstring>

namespace disktest {

static_assert(std::endian::native == std::endian::little,
              "the check file's words are little-endian, as the machine's");

void FillPattern(std::byte* block, std::size_t blockSize, std::uint32_t value) {
  const std::size_t words = blockSize / 4;
  // Full words, one store each; the compiler turns this loop into vector stores.
  std::uint32_t* out = reinterpret_cast<std::uint32_t*>(block);
  for (std::size_t i = 0; i < words; ++i) out[i] = value;
}

}  // namespace disktest
