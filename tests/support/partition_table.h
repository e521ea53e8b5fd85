// A partition table that a test writes into its own image, and the partitions the kernel makes
// of it on a loop device (partx adds them: a loop device attached without a partition scan has
// none).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "loop_device.h"

namespace disktest::testing {

inline constexpr std::int64_t SectorBytes = 512;

// Writes a DOS partition table with one Linux partition of sectors sectors from firstSector into
// the first sector of image.
void WriteOnePartitionTable(const std::filesystem::path& image, std::uint32_t firstSector,
                            std::uint32_t sectors);

// Asks the kernel for the partitions of loop's table; "/dev/loopNp1" once it has made them, or
// empty with why on problem.
std::string AddPartitions(const LoopDevice& loop, std::string& problem);

}  // namespace disktest::testing
