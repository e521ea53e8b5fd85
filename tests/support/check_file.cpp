/*
 * Builds check file contents on disk or in memory and damages single words of them. The
 * WriteCheckFile overloads narrow down to WriteCheckFileOf, which writes block after block, while
 * PutWord changes a file already written. Words are copied in the machine's own byte order
 * throughout. MismatchLine gives the text to expect for such damage.
 */
#include "check_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace disktest::testing {

void WriteCheckFileOf(const std::filesystem::path& file, std::size_t blockSize,
                      std::uint64_t blocks,
                      const std::function<std::uint32_t(std::uint64_t)>& valueOf) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Filled once for all blocks: the loop overwrites whole words only, so with a block size of 10
  // bytes 8 and 9 stay 0xAB.
  std::vector<char> block(blockSize, static_cast<char>(0xAB));
  for (std::uint64_t k = 1; k <= blocks; ++k) {
    const std::uint32_t value = valueOf(k);
    for (std::size_t i = 0; i < blockSize / 4; ++i) std::memcpy(&block[4 * i], &value, 4);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

void WriteCheckFile(const std::filesystem::path& file, std::size_t blockSize, std::uint64_t blocks,
                    std::uint32_t increment) {
  WriteCheckFileOf(file, blockSize, blocks, [increment](std::uint64_t k) {
    // The product is taken in 64 bits and cut to 32, so values wrap: block 2 with increment
    // 0x80000001 holds 2.
    return static_cast<std::uint32_t>(k * increment);
  });
}

void WriteCheckFile(std::size_t blockSize, std::size_t blocks, std::uint32_t increment) {
  WriteCheckFile("Chkfl.txt", blockSize, blocks, increment);
}

namespace {

// Digits in groups of three, written here apart from the program's own grouping.
std::string GroupedDigits(std::int64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes where a multiple of three digits remains: 1234567 gets one before index 1 and
    // one before index 4. The value must not be negative, as the minus sign would count as a
    // digit.
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

}  // namespace

std::string MismatchLine(std::int64_t block, std::int64_t blockSize, std::int64_t wordIndex,
                         std::uint32_t found) {
  // Blocks count from 1, words from 0: block 3 of 4096 bytes starts at 8,192 and its word 2 lies
  // at 8,200. With increment 1 the block number is also the value expected there.
  const std::int64_t offset = (block - 1) * blockSize;
  char line[128];
  std::snprintf(line, sizeof line, "FileBuff Error At: %s(%08X) %s(%08X)",
                GroupedDigits(offset).c_str(), static_cast<unsigned>(block),
                GroupedDigits(offset + 4 * wordIndex).c_str(), found);
  return line;
}

std::vector<std::byte> PatternBlock(std::size_t bytes, std::uint32_t fill,
                                    const std::vector<PatternWord>& words) {
  std::vector<std::byte> block(bytes, std::byte{0xEE});
  for (std::size_t i = 0; i < bytes / 4; ++i) std::memcpy(&block[4 * i], &fill, 4);
  // Each index must be below bytes / 4; when one comes twice, the later value stays.
  for (const PatternWord& word : words) std::memcpy(&block[4 * word.index], &word.value, 4);
  return block;
}

void PutWord(const std::filesystem::path& file, std::int64_t offset, std::uint32_t value) {
  // Opening for reading as well keeps the existing contents, where out alone would empty the file.
  // The file must already exist.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  out.write(reinterpret_cast<const char*>(&value), 4);
}

void PutWord(std::int64_t offset, std::uint32_t value) { PutWord("Chkfl.txt", offset, value); }

}  // namespace disktest::testing
