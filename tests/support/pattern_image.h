// Check files and images as the write test leaves them, made directly by tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace disktest::testing {

// Writes blocks blocks of blockSize bytes to file, block k (from 1) holding the word k in each
// of its 32-bit words: a check file written with value increment 1.
void WritePatternFile(const std::filesystem::path& file, std::int64_t blocks,
                      std::int64_t blockSize);

// The damaged-block line of the verify for block k (from 1) of blockSize bytes whose word
// wordIndex reads found, with value increment 1.
std::string MismatchLine(std::int64_t block, std::int64_t blockSize, std::int64_t wordIndex,
                         std::uint32_t found);

// The bytes of file from offset, length of them (fewer at its end).
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file, std::int64_t offset,
                                    std::int64_t length);

}  // namespace disktest::testing
