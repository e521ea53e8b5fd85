#include "workers/block_classification.h"

#include <bit>
#include <cstring>

#include "workers/block_check.h"

namespace disktest {
namespace {

constexpr std::uint32_t allOnes = 0xFFFFFFFF;

// The inverse of an odd number modulo 2^32: each Newton step doubles the bits that are right,
// from the 3 that x = odd already has.
constexpr std::uint32_t OddInverse(std::uint32_t odd) {
  std::uint32_t x = odd;
  for (int step = 0; step < 4; ++step) x *= 2 - odd * x;
  return x;
}
static_assert(OddInverse(3) * 3u == 1u && OddInverse(0xFFFFFFFF) * 0xFFFFFFFFu == 1u);

// Counts the bits that differ from expected in words from..words-1, jumping from one different
// word to the next with the vectorized check. Stops once the count passes bound.
std::uint64_t ChangedBits(const std::byte* block, std::size_t from, std::size_t words,
                          std::uint32_t expected, std::uint64_t bits, std::uint64_t bound) {
  std::size_t at = from;
  while (at < words && bits <= bound) {
    const auto next = FirstDifferentWord(block + 4 * at, 4 * (words - at), expected);
    if (!next) break;
    at += *next;
    bits += static_cast<std::uint64_t>(std::popcount(WordAt(block, at) ^ expected));
    ++at;
  }
  return bits;
}

}  // namespace

std::optional<std::uint64_t> SourceBlock(std::uint32_t value, const BlockFacts& facts) {
  if (facts.increment == 0) return std::nullopt;
  // j x increment = value (mod 2^32) has a solution only when value has the increment's low zero
  // bits; the solutions then repeat every period blocks.
  const int zeroBits = std::countr_zero(facts.increment);
  const std::uint32_t lowMask = (std::uint32_t{1} << zeroBits) - 1;
  if ((value & lowMask) != 0) return std::nullopt;
  const std::uint64_t period = std::uint64_t{1} << (32 - zeroBits);
  const std::uint32_t odd = facts.increment >> zeroBits;
  const std::uint64_t residue = (std::uint64_t{(value >> zeroBits) * OddInverse(odd)}) % period;

  // The nearest block of that residue at or below k, and the one above it. Neither is k: the
  // block does not hold its own value.
  const std::uint64_t k = facts.number;
  const std::uint64_t below = (k % period + period - residue) % period;
  const bool hasBelow = below != 0 && below < k;
  const bool hasAbove = k + (period - below) <= facts.blocks;
  if (hasAbove && (!hasBelow || period - below <= below)) return k + (period - below);
  if (hasBelow) return k - below;
  return std::nullopt;
}

namespace {

// A block of two runs, first x split then second to the end: two other neighbours' data split
// at a word, or the block's own data up to where a dropping medium stopped giving any. None
// for anything else.
std::optional<BlockDamage> SplitBlock(const BlockFacts& facts, std::uint32_t expected,
                                      std::uint32_t first, std::uint32_t second,
                                      std::size_t split, std::size_t blockSize) {
  if (first == expected && (second == 0 || second == allOnes) && second != expected) {
    return BlockDamage{second == 0 ? DamageClass::Zeroed : DamageClass::Erased, 0, split};
  }
  // A split that is not at a word of the pattern's own cannot tell where a source begins; a
  // block that holds some of its own data is in place there, not shifted as a wrap shifts it.
  if (blockSize % 4 != 0 || facts.increment == 0 || second != first + facts.increment ||
      first == expected || second == expected) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> source = SourceBlock(first, facts);
  if (!source || *source + 1 > facts.blocks) return std::nullopt;
  return BlockDamage{DamageClass::Overwritten, *source, split};
}

}  // namespace

WrongData CountWrongData(std::span<const std::byte> words, std::uint32_t expected) {
  const std::size_t count = words.size() / 4;
  WrongData wrong;
  std::size_t at = 0;
  while (at < count) {
    const auto next = FirstDifferentWord(words.data() + 4 * at, 4 * (count - at), expected);
    if (!next) break;
    at += *next;
    ++wrong.words;
    wrong.bits += static_cast<std::uint64_t>(std::popcount(WordAt(words.data(), at) ^ expected));
    ++at;
  }
  return wrong;
}

BlockDamage ClassifyBlock(const BlockFacts& facts,
                          std::optional<std::span<const std::byte>> words) {
  if (!words) return {DamageClass::Unreadable};
  const std::byte* block = words->data();
  const std::size_t count = words->size() / 4;
  if (count == 0) return {DamageClass::Corrupted};
  const auto expected = static_cast<std::uint32_t>(facts.number * facts.increment);
  const std::uint32_t first = WordAt(block, 0);
  const std::uint64_t bound = ChangedBitsBound(count);
  const std::uint64_t firstBits = static_cast<std::uint64_t>(std::popcount(first ^ expected));

  const auto otherWord = FirstDifferentWord(block, 4 * count, first);
  if (!otherWord) {
    if (first == 0) return {DamageClass::Zeroed};
    if (first == allOnes) return {DamageClass::Erased};
    if (const auto source = SourceBlock(first, facts)) {
      return {DamageClass::Overwritten, *source};
    }
    return {firstBits * count <= bound ? DamageClass::Changed : DamageClass::Corrupted};
  }
  // A few bits wrong are changed, even where the wrong words happen to be a neighbour's value.
  const std::uint32_t second = WordAt(block, *otherWord);
  const std::uint64_t runBits =
      firstBits * *otherWord +
      static_cast<std::uint64_t>(std::popcount(second ^ expected)) * (count - *otherWord);
  if (runBits > bound &&
      !FirstDifferentWord(block + 4 * *otherWord, 4 * (count - *otherWord), second)) {
    if (const auto split =
            SplitBlock(facts, expected, first, second, *otherWord, words->size())) {
      return *split;
    }
  }
  // Every word before otherWord is the first one: their changed bits are known without a look.
  const std::uint64_t prefixBits = firstBits * *otherWord;
  if (prefixBits > bound) return {DamageClass::Corrupted};
  const std::uint64_t bits = ChangedBits(block, *otherWord, count, expected, prefixBits, bound);
  return {bits <= bound ? DamageClass::Changed : DamageClass::Corrupted};
}

}  // namespace disktest
