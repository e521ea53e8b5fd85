/*
 * Writes the input files that worker tests read: an image without data, an image of repeatable
 * noise, and a trace log in a fixed byte layout. Each function replaces what was at the path.
 */
#include "target_files.h"

#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace disktest::testing {

void MakeSparseImage(const std::filesystem::path& path, std::uintmax_t size) {
  // The unnamed stream creates or empties the file and closes it at once; resize_file needs an
  // existing file, and growing it from nothing makes it read as zeros.
  std::ofstream{path};
  std::filesystem::resize_file(path, size);
}

void MakeImageOfNoise(const std::filesystem::path& path, std::uintmax_t size,
                      std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string noise(static_cast<std::size_t>(size), '\0');
  for (std::size_t i = 0; i + 4 <= noise.size(); i += 4) {
    const std::uint32_t word = random();
    std::memcpy(noise.data() + i, &word, sizeof word);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(
      noise.data(), static_cast<std::streamsize>(noise.size()));
}

void WriteTraceLog(const std::filesystem::path& path, const std::vector<TraceRecord>& records,
                   std::size_t extraBytes) {
  std::ofstream out(path, std::ios::binary);
  for (const TraceRecord& record : records) {
    for (std::uint32_t field : {record.StartSector, record.ByteCount}) {
      // Split by shifts, so the order does not depend on the machine: 0x01020304 is written as 04
      // 03 02 01.
      const char bytes[4] = {static_cast<char>(field), static_cast<char>(field >> 8),
                             static_cast<char>(field >> 16), static_cast<char>(field >> 24)};
      out.write(bytes, 4);
    }
  }
  out << std::string(extraBytes, '\x7F');
}

}  // namespace disktest::testing
