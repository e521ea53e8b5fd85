// The check file's pattern: every 32-bit word of block k holds k times the value increment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace disktest {

inline constexpr const char* CheckFileName = "Chkfl.txt";

// The check file in folder; CheckFileName itself for the current directory (an empty folder).
inline std::string CheckFilePath(const std::string& folder) {
  return folder.empty() ? CheckFileName : folder + "/" + CheckFileName;
}

// Sets the first blockSize / 4 words of block to value, little-endian; the spare bytes of a
// size that is not a multiple of 4 are left as they are.
void FillPattern(std::byte* block, std::size_t blockSize, std::uint32_t value);

// The same words as FillPattern, stored past the CPU caches where the processor can: for a block
// that the device reads from memory itself (unbuffered writes), so that filling it needs no
// reads of lines that the transfer left cold.
void StreamPattern(std::byte* block, std::size_t blockSize, std::uint32_t value);

}  // namespace disktest
