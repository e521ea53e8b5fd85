#include "block_pattern.h"

#include <bit>

namespace disktest {
namespace {

// Words per chunk: a loop of fixed length is what the compiler vectorizes at -O2 as well.
constexpr std::size_t chunkWords = 16;

}  // namespace

static_assert(std::endian::native == std::endian::little,
              "the check file's words are little-endian, as the machine's");

void FillPattern(std::byte* block, std::size_t blockSize, std::uint32_t value) {
  const std::size_t words = blockSize / 4;
  std::uint32_t* out = reinterpret_cast<std::uint32_t*>(block);
  std::size_t i = 0;
  for (; i + chunkWords <= words; i += chunkWords) {
    for (std::size_t j = 0; j < chunkWords; ++j) out[i + j] = value;
  }
  for (; i < words; ++i) out[i] = value;
}

}  // namespace disktest
