// Check files made by tests: as the write test leaves them, or as a fake medium gives them back;
// and the verify's line for a damaged block of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace disktest::testing {

// A check file of whole blocks whose block k (from 1) holds valueOf(k) in every word; the spare
// bytes of a block size that is not a multiple of 4 hold 0xAB.
void WriteCheckFileOf(const std::filesystem::path& file, std::size_t blockSize,
                      std::uint64_t blocks,
                      const std::function<std::uint32_t(std::uint64_t)>& valueOf);

// file as the write test leaves it: block k holds k x increment.
void WriteCheckFile(const std::filesystem::path& file, std::size_t blockSize, std::uint64_t blocks,
                    std::uint32_t increment = 1);
// The same as "Chkfl.txt" in the current directory.
void WriteCheckFile(std::size_t blockSize, std::size_t blocks, std::uint32_t increment);

// The damaged-block line of the verify for block k (from 1) of blockSize bytes whose word
// wordIndex reads found, with value increment 1.
std::string MismatchLine(std::int64_t block, std::int64_t blockSize, std::int64_t wordIndex,
                         std::uint32_t found);

// A word of a block and the value it holds.
struct PatternWord {
  std::size_t index;
  std::uint32_t value;
};

// A block of bytes as the write fills it, in memory: fill in every whole word, the spare bytes
// 0xEE; then each of words set to its value.
std::vector<std::byte> PatternBlock(std::size_t bytes, std::uint32_t fill,
                                    const std::vector<PatternWord>& words = {});

// Puts value into the word at offset of file.
void PutWord(const std::filesystem::path& file, std::int64_t offset, std::uint32_t value);
void PutWord(std::int64_t offset, std::uint32_t value);

}  // namespace disktest::testing
