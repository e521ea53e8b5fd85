/*
 * Makes pattern files and the error text expected for a damaged block, both resting on one rule:
 * blocks count from 1 and block k is filled with the word k.
 */
#include "pattern_image.h"

#include <cstdio>
#include <fstream>

#include "core/size_text.h"

namespace disktest::testing {

void WritePatternFile(const std::filesystem::path& file, std::int64_t blocks,
                      std::int64_t blockSize) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // One buffer serves all blocks. Its size is in whole words, so a blockSize of 512 gives 128
  // words.
  std::vector<std::uint32_t> words(static_cast<std::size_t>(blockSize / 4));
  for (std::int64_t k = 1; k <= blocks; ++k) {
    std::fill(words.begin(), words.end(), static_cast<std::uint32_t>(k));
    out.write(reinterpret_cast<const char*>(words.data()),
              static_cast<std::streamsize>(words.size() * 4));
  }
}

std::string MismatchLine(std::int64_t block, std::int64_t blockSize, std::int64_t wordIndex,
                         std::uint32_t found) {
  // Block 3 of 1024 bytes starts at 2048; with wordIndex 2 the second offset is 2056. The expected
  // word, the block number, prints as 00000003.
  const std::int64_t offset = (block - 1) * blockSize;
  char line[128];
  std::snprintf(line, sizeof line, "FileBuff Error At: %s(%08X) %s(%08X)", Grouped(offset).c_str(),
                static_cast<unsigned>(block), Grouped(offset + 4 * wordIndex).c_str(), found);
  return line;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file, std::int64_t offset,
                                    std::int64_t length) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(offset);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  in.read(reinterpret_cast<char*>(bytes.data()), length);
  // Shortens the result at the end of the file.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace disktest::testing
