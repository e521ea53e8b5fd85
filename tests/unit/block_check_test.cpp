/*
 * Checks the search for the first 32-bit word of a block that differs from the expected value.
 * Each test fills a buffer with that value, damages chosen words and compares the returned word
 * index, or nullopt when all whole words match. Bytes left over after the last whole word must not
 * affect the result.
 */
#include "workers/block_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "check_file.h"

namespace disktest {
namespace {

// The four bytes all differ and none is zero, so words read from a shifted position cannot match
// and a zeroed byte is sure to show.
constexpr std::uint32_t expected = 0x01020304;

// A block of size bytes: every word expected, the spare bytes 0xEE, and the words at
// damagedWords changed.
std::vector<std::byte> Block(std::size_t size, const std::vector<std::size_t>& damagedWords = {}) {
  std::vector<std::byte> block = testing::PatternBlock(size, expected);
  // Flipping one bit in the last byte of a word catches a comparison that stops short of the
  // word's end.
  for (const std::size_t word : damagedWords) block[4 * word + 3] ^= std::byte{0x80};
  return block;
}

struct CheckCase {
  const char* name;
  std::size_t size;
  std::vector<std::size_t> damagedWords;
  std::optional<std::size_t> firstDifferent;
};

class FirstDifferentWordTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(FirstDifferentWordTable, FindsTheFirstDamagedWordOnly) {
  const CheckCase& c = GetParam();
  const auto block = Block(c.size, c.damagedWords);
  EXPECT_EQ(FirstDifferentWord(block.data(), block.size(), expected), c.firstDifferent);
}

// The sizes and indexes surround the 64-word chunk border and the tail behind it. For example, 4 *
// 130 bytes are two chunks plus words 128 and 129, and 1001 bytes are 250 words, the last being
// 249, plus one spare byte.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstDifferentWordTable,
    ::testing::Values(
        CheckCase{"CleanBlock", 65536, {}, std::nullopt},
        CheckCase{"FirstWord", 65536, {0}, 0},
        CheckCase{"MiddleWord", 65536, {8191}, 8191},
        CheckCase{"LastWord", 65536, {16383}, 16383},
        CheckCase{"TwoWordsGiveTheFirst", 65536, {9000, 70}, 70},
        CheckCase{"LastWordOfAChunk", 65536, {63}, 63},
        CheckCase{"FirstWordOfTheSecondChunk", 65536, {64}, 64},
        CheckCase{"ShorterThanAChunk", 40, {9}, 9},
        CheckCase{"TailAfterWholeChunks", 4 * 130, {129}, 129},
        CheckCase{"CleanTailAfterWholeChunks", 4 * 130, {}, std::nullopt},
        CheckCase{"SpareByteIsNeverLookedAt", 1001, {}, std::nullopt},
        CheckCase{"LastWordBeforeASpareByte", 1001, {249}, 249},
        CheckCase{"ThreeSpareBytes", 4 * 64 + 3, {63}, 63},
        CheckCase{"OneByteHasNoWord", 1, {}, std::nullopt},
        CheckCase{"ThreeBytesHaveNoWord", 3, {}, std::nullopt},
        CheckCase{"FourBytesAreOneWord", 4, {0}, 0},
        CheckCase{"NothingAtAll", 0, {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(FirstDifferentWord, SpareBytesOfAnyValueNeverCount) {
  for (const std::size_t size : {1u, 2u, 3u, 5u, 6u, 7u, 257u, 1001u}) {
    auto block = Block(size);
    // Rounding down to a multiple of 4 finds the first spare byte: for 1001 it is index 1000. Zero
    // replaces the usual filler, so the result cannot hang on one spare value.
    for (std::size_t i = size / 4 * 4; i < size; ++i) block[i] = std::byte{0x00};
    EXPECT_EQ(FirstDifferentWord(block.data(), size, expected), std::nullopt) << size;
  }
}

TEST(FirstDifferentWord, ReadsWordsAtAnyAlignment) {
  // The extra byte lets the words start at offset 1, off their natural alignment; memcpy is needed
  // because a direct 32-bit store there would be undefined.
  std::vector<std::byte> buffer(4 * 200 + 1);
  for (std::size_t i = 0; i < 200; ++i) std::memcpy(&buffer[1 + 4 * i], &expected, 4);
  EXPECT_EQ(FirstDifferentWord(buffer.data() + 1, 800, expected), std::nullopt);
  buffer[1 + 4 * 150] = std::byte{0};
  EXPECT_EQ(FirstDifferentWord(buffer.data() + 1, 800, expected), 150u);
}

TEST(FirstDifferentWord, EveryBitOfAWordCounts) {
  for (int bit = 0; bit < 32; ++bit) {
    auto block = Block(4096);
    // XOR changes exactly one bit, so a comparison that masks out part of the word fails for at
    // least one of the 32 rounds.
    const std::uint32_t flipped = expected ^ (1u << bit);
    std::memcpy(&block[4 * 777], &flipped, 4);
    EXPECT_EQ(FirstDifferentWord(block.data(), block.size(), expected), 777u) << bit;
  }
}

}  // namespace
}  // namespace disktest
