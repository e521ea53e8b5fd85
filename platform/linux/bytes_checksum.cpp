#include "platform/bytes_checksum.h"

// Compiled in, so the programs load no library of it at start.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace platform {

std::uint64_t BytesChecksum(std::span<const std::byte> bytes, std::uint64_t seed) {
  return XXH3_64bits_withSeed(bytes.data(), bytes.size(), seed);
}

}  // namespace platform
