#include "workers/block_classification.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "check_file.h"

namespace disktest {
namespace {

constexpr std::size_t blockBytes = 65536;  // 16,384 words: changed allows up to 256 bits
constexpr std::uint64_t fileBlocks = 100;

using testing::PatternBlock;
using Word = testing::PatternWord;

// A block of k x increment with bits flipped, spread one per word from word 3 on.
std::vector<std::byte> Flipped(std::uint32_t expected, std::size_t bits) {
  std::vector<Word> words;
  for (std::size_t i = 0; i < bits; ++i) words.push_back({3 + 61 * i, expected ^ (1u << (i % 32))});
  return PatternBlock(blockBytes, expected, words);
}

struct ClassCase {
  const char* name;
  std::uint64_t number;
  std::uint32_t increment;
  std::vector<std::byte> block;  // empty: the read failed
  BlockDamage damage;
};

class ClassifyBlockTable : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyBlockTable, NamesTheKindOfDamage) {
  const ClassCase& c = GetParam();
  const BlockFacts facts{c.number, c.increment, fileBlocks};
  std::optional<std::span<const std::byte>> words;
  if (!c.block.empty()) words = std::span<const std::byte>(c.block);
  EXPECT_EQ(ClassifyBlock(facts, words), c.damage);
}

using enum DamageClass;

INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyBlockTable,
    ::testing::Values(
        ClassCase{"ReadFailed", 5, 1, {}, {Unreadable}},
        ClassCase{"Zeroed", 5, 1, PatternBlock(blockBytes, 0), {Zeroed}},
        ClassCase{"Erased", 5, 1, PatternBlock(blockBytes, 0xFFFFFFFF), {Erased}},
        // Zero is block 0x80000000's value with this increment, but a block of zeros is zeroed.
        ClassCase{"ZeroedBeforeOverwritten", 3, 0x80000000, PatternBlock(blockBytes, 0), {Zeroed}},
        ClassCase{"OverwrittenByALaterBlock", 5, 1, PatternBlock(blockBytes, 55), {Overwritten, 55}},
        ClassCase{"OverwrittenByAnEarlierBlock", 50, 1, PatternBlock(blockBytes, 2), {Overwritten, 2}},
        ClassCase{"OverwrittenWithIncrementThree", 7, 3, PatternBlock(blockBytes, 3 * 40),
                  {Overwritten, 40}},
        ClassCase{"OverwrittenWithAnEvenIncrement", 7, 6, PatternBlock(blockBytes, 6 * 9),
                  {Overwritten, 9}},
        // Increment 2^31: odd blocks hold 80000000, even ones 0; block 4 (expected 0) holding
        // 80000000 fits blocks 3 and 5 alike: the later one.
        ClassCase{"EvenIncrementTieTakesTheLaterBlock", 4, 0x80000000,
                  PatternBlock(blockBytes, 0x80000000), {Overwritten, 5}},
        // Increment 2^30: values repeat every 4 blocks; C0000000 is blocks 95 and 99.
        ClassCase{"RepeatingValueNearestBlock", 98, 0x40000000, PatternBlock(blockBytes, 0xC0000000),
                  {Overwritten, 99}},
        // Block 100 is the last one: only block 99 can hold 80000000 from above or below.
        ClassCase{"EvenIncrementOnlyBlockBelow", 100, 0x80000000,
                  PatternBlock(blockBytes, 0x80000000), {Overwritten, 99}},
        ClassCase{"ValueOfABlockBeyondTheFileIsNotOverwritten", 5, 1, PatternBlock(blockBytes, 101),
                  {Corrupted}},
        ClassCase{"OddValueWithAnEvenIncrementFitsNoBlock", 5, 2, PatternBlock(blockBytes, 7),
                  {Corrupted}},
        // Increment 0: every block holds 0, so a uniform other value names no block.
        ClassCase{"IncrementZeroNamesNoBlock", 5, 0, PatternBlock(blockBytes, 5), {Corrupted}},
        ClassCase{"IncrementZeroFindsErased", 5, 0, PatternBlock(blockBytes, 0xFFFFFFFF), {Erased}},
        ClassCase{"OneBitFlipped", 5, 1, Flipped(5, 1), {Changed}},
        ClassCase{"BitsAtTheBound", 5, 1, Flipped(5, 256), {Changed}},
        ClassCase{"BitsBeyondTheBound", 5, 1, Flipped(5, 257), {Corrupted}},
        ClassCase{"FirstWordFlippedOnly", 5, 1, PatternBlock(blockBytes, 5, {{0, 4}}), {Changed}},
        ClassCase{"LastWordFlippedOnly", 5, 1, PatternBlock(blockBytes, 5, {{16383, 0x80000005}}),
                  {Changed}},
        ClassCase{"WholeWordWrong", 5, 1, PatternBlock(blockBytes, 5, {{100, 0xA5A5A5A5}}), {Changed}},
        ClassCase{"Garbage", 5, 1,
                  PatternBlock(blockBytes, 0x12345678, {{1, 0x9ABCDEF0}, {7, 0x0F0F0F0F}}),
                  {Corrupted}},
        // The first words hold the expected value, then half the block is another block's.
        ClassCase{"TwoHalves", 5, 1, [] {
                    std::vector<Word> words;
                    for (std::size_t i = 8192; i < 16384; ++i) words.push_back({i, 6});
                    return PatternBlock(blockBytes, 5, words);
                  }(),
                  {Corrupted}},
        // A medium whose size is no whole number of blocks: the tail of block 40 then the head
        // of block 41, split at word 1,024. Before, such a block was corrupted.
        ClassCase{"TwoNeighboursSplitAtAWord", 5, 1, [] {
                    std::vector<Word> words;
                    for (std::size_t i = 1024; i < 16384; ++i) words.push_back({i, 41});
                    return PatternBlock(blockBytes, 40, words);
                  }(),
                  {Overwritten, 40, 1024}},
        // Neighbours that are not in order are no split of one shifted stretch.
        ClassCase{"TwoBlocksOutOfOrderAreCorrupted", 5, 1, [] {
                    std::vector<Word> words;
                    for (std::size_t i = 1024; i < 16384; ++i) words.push_back({i, 40});
                    return PatternBlock(blockBytes, 41, words);
                  }(),
                  {Corrupted}},
        // The edge of a dropping medium inside a block: its own data up to word 128, then none.
        ClassCase{"OwnDataThenZeros", 5, 1, [] {
                    std::vector<Word> words;
                    for (std::size_t i = 128; i < 16384; ++i) words.push_back({i, 0});
                    return PatternBlock(blockBytes, 5, words);
                  }(),
                  {Zeroed, 0, 128}},
        ClassCase{"OwnDataThenErased", 5, 1, [] {
                    std::vector<Word> words;
                    for (std::size_t i = 128; i < 16384; ++i) words.push_back({i, 0xFFFFFFFF});
                    return PatternBlock(blockBytes, 5, words);
                  }(),
                  {Erased, 0, 128}},
        // One wrong word that happens to be the block before's value is a changed bit.
        ClassCase{"ANeighboursValueInOneWordIsChanged", 5, 1, PatternBlock(blockBytes, 5, {{0, 4}}),
                  {Changed}},
        // A uniform block one bit off everywhere is not a few bits wrong.
        ClassCase{"UniformOneBitOffInEveryWord", 5, 1, PatternBlock(blockBytes, 0x80000005),
                  {Corrupted}},
        // Blocks of fewer than 64 words allow one bit.
        ClassCase{"SmallBlockOneBit", 2, 1, PatternBlock(8, 2, {{1, 3}}), {Changed}},
        ClassCase{"SmallBlockTwoBits", 2, 1, PatternBlock(8, 2, {{0, 3}, {1, 3}}), {Overwritten, 3}},
        // One bit off, but every word is block 3's value: overwritten comes first.
        ClassCase{"OneWordBlockOverwrittenBeforeChanged", 2, 0x40000000, PatternBlock(4, 0xC0000000),
                  {Overwritten, 3}},
        ClassCase{"SpareBytesNeverLookedAt", 2, 1, PatternBlock(1001, 0), {Zeroed}}),
    [](const auto& info) { return info.param.name; });

struct SourceCase {
  const char* name;
  std::uint32_t value;
  std::uint64_t number;
  std::uint32_t increment;
  std::uint64_t blocks;
  std::optional<std::uint64_t> source;
};

class SourceBlockTable : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceBlockTable, FindsTheNearestBlockOfThatValue) {
  const SourceCase& c = GetParam();
  EXPECT_EQ(SourceBlock(c.value, {c.number, c.increment, c.blocks}), c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SourceBlockTable,
    ::testing::Values(
        SourceCase{"IncrementOne", 7, 1, 1, 10, 7},
        SourceCase{"BeyondTheBlocks", 11, 1, 1, 10, std::nullopt},
        SourceCase{"ValueZeroIsNoBlockWithIncrementOne", 0, 1, 1, 10, std::nullopt},
        SourceCase{"OddIncrementInverse", 0xFFFFFFFF * 9u, 3, 0xFFFFFFFF, 10, 9},
        SourceCase{"IncrementFour", 4 * 6, 2, 4, 10, 6},
        SourceCase{"IncrementFourOddValue", 4 * 6 + 2, 2, 4, 10, std::nullopt},
        // Increment 2^30 repeats every 4 blocks: value 2^30 is blocks 1, 5, 9, ...
        SourceCase{"RepeatingNearestBelow", 0x40000000, 6, 0x40000000, 20, 5},
        SourceCase{"RepeatingNearestAbove", 0x40000000, 8, 0x40000000, 20, 9},
        SourceCase{"RepeatingAboveBeyondTheBlocks", 0x40000000, 8, 0x40000000, 8, 5},
        SourceCase{"IncrementZero", 0, 1, 0, 10, std::nullopt},
        // Block 2^32 + 3 holds 3 with increment 1: the wrap of the 32-bit pattern counter.
        SourceCase{"BeyondFourBillionBlocks", 3, (std::uint64_t{1} << 32) + 10, 1,
                   std::uint64_t{1} << 33, (std::uint64_t{1} << 32) + 3}),
    [](const auto& info) { return info.param.name; });

TEST(ChangedBitsBound, OneBitPerSixtyFourWordsAndAtLeastOne) {
  EXPECT_EQ(ChangedBitsBound(1), 1u);
  EXPECT_EQ(ChangedBitsBound(127), 1u);
  EXPECT_EQ(ChangedBitsBound(128), 2u);
  EXPECT_EQ(ChangedBitsBound(16384), 256u);
}

// Wrong words and bits are counted exactly: the exact figures of lost data.
TEST(CountWrongData, CountsEveryWrongWordAndBitButNoSpareByte) {
  struct Case {
    const char* name;
    std::vector<std::byte> block;
    std::uint64_t words;
    std::uint64_t bits;
  };
  for (const Case& c : {
           Case{"Clean", PatternBlock(blockBytes, 5), 0, 0},
           Case{"FiveBitsInThreeWords",
                PatternBlock(blockBytes, 5, {{0, 5 ^ 3}, {100, 5 ^ 0x100}, {16383, 5 ^ 0x30000}}),
                3, 5},
           Case{"AllZeros", PatternBlock(blockBytes, 0), 16384, 2 * 16384},
           // 1,001 bytes: 250 words and a spare byte (0xEE) that never counts.
           Case{"SpareByte", PatternBlock(1001, 5, {{249, 4}}), 1, 1},
           Case{"NoWholeWord", PatternBlock(3, 5), 0, 0},
       }) {
    const WrongData wrong = CountWrongData(c.block, 5);
    EXPECT_EQ(wrong.words, c.words) << c.name;
    EXPECT_EQ(wrong.bits, c.bits) << c.name;
  }
}

}  // namespace
}  // namespace disktest
