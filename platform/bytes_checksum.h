// A checksum of many bytes, fast enough to take over every byte a check saves (several GiB/s):
// it finds a record torn by a lost write or damaged on its medium, not a forger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// XXH3's 64 bits of bytes with seed: the same on every machine and in every version, so it
// may be kept in a file.
std::uint64_t BytesChecksum(std::span<const std::byte> bytes, std::uint64_t seed);

}  // namespace platform
