#include "workers/block_pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace disktest {
namespace {

using Fill = void (*)(std::byte*, std::size_t, std::uint32_t);

struct FillCase {
  const char* name;
  Fill fill;
  std::size_t offset;  // of the block in its buffer, in bytes; a multiple of 4
  std::size_t size;
};

class PatternFill : public ::testing::TestWithParam<FillCase> {};

// Every word is the value, while the spare bytes of a size that is not a multiple of 4 and
// every byte around the block keep what they held. The sizes cross the chunk and the 16-byte
// steps; the offsets start the block off a 16-byte boundary.
TEST_P(PatternFill, SetsEveryWordAndNothingElse) {
  const FillCase& c = GetParam();
  constexpr std::byte untouched{0xAB};
  constexpr std::uint32_t value = 0x89ABCDEF;
  alignas(64) static std::byte buffer[70000];
  std::memset(buffer, static_cast<int>(untouched), sizeof buffer);
  c.fill(buffer + c.offset, c.size, value);
  for (std::size_t i = 0; i < sizeof buffer; ++i) {
    const bool inWord = i >= c.offset && i < c.offset + c.size / 4 * 4;
    if (!inWord) {
      ASSERT_EQ(buffer[i], untouched) << "byte " << i;
      continue;
    }
    std::uint32_t word;
    std::memcpy(&word, buffer + c.offset + (i - c.offset) / 4 * 4, sizeof word);
    ASSERT_EQ(word, value) << "byte " << i;
  }
}

std::vector<FillCase> Cases() {
  std::vector<FillCase> cases;
  for (auto [name, fill] : {std::pair<const char*, Fill>{"Fill", FillPattern},
                            std::pair<const char*, Fill>{"Stream", StreamPattern}}) {
    for (std::size_t offset : {0, 4, 8, 12}) {
      for (std::size_t size : {0, 3, 4, 7, 12, 16, 63, 64, 65, 68, 1001, 65536, 65539}) {
        cases.push_back({name, fill, offset, size});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Blocks, PatternFill, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                           return std::string(info.param.name) + "_at" +
                                  std::to_string(info.param.offset) + "_size" +
                                  std::to_string(info.param.size);
                         });

}  // namespace
}  // namespace disktest
