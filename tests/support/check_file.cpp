#include "check_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace disktest::testing {

void WriteCheckFileOf(const std::filesystem::path& file, std::size_t blockSize,
                      std::uint64_t blocks,
                      const std::function<std::uint32_t(std::uint64_t)>& valueOf) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::vector<char> block(blockSize, static_cast<char>(0xAB));
  for (std::uint64_t k = 1; k <= blocks; ++k) {
    const std::uint32_t value = valueOf(k);
    for (std::size_t i = 0; i < blockSize / 4; ++i) std::memcpy(&block[4 * i], &value, 4);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

void WriteCheckFile(std::size_t blockSize, std::size_t blocks, std::uint32_t increment) {
  WriteCheckFileOf("Chkfl.txt", blockSize, blocks, [increment](std::uint64_t k) {
    return static_cast<std::uint32_t>(k * increment);
  });
}

void PutWord(const std::filesystem::path& file, std::int64_t offset, std::uint32_t value) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  out.write(reinterpret_cast<const char*>(&value), 4);
}

void PutWord(std::int64_t offset, std::uint32_t value) { PutWord("Chkfl.txt", offset, value); }

std::vector<char> BytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace disktest::testing
