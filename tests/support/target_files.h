// Files a test sets up for a worker to read: an image to use as the target, and a trace log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "workers/trace_log.h"

namespace disktest::testing {

// A sparse file of size bytes at path (made, or emptied and grown), to use as an image.
void MakeSparseImage(const std::filesystem::path& path, std::uintmax_t size);

// An image of size bytes at path, every byte drawn from a generator seeded with seed: a device
// full of data that a test that must leave it as it was can tell from anything written over it.
void MakeImageOfNoise(const std::filesystem::path& path, std::uintmax_t size,
                      std::uint32_t seed = 1);

// A trace log at path holding records (start sector, then byte count, each a little-endian
// 32-bit word), followed by extraBytes bytes of 0x7F.
void WriteTraceLog(const std::filesystem::path& path, const std::vector<TraceRecord>& records,
                   std::size_t extraBytes = 0);

}  // namespace disktest::testing
