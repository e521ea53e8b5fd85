// What kind of damage a block holds that the block check found damaged: a pure function of the
// block's number, the value increment, its words as read and the blocks the write put there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/damage_report.h"

namespace disktest {

struct BlockFacts {
  std::uint64_t number = 0;     // k, from 1: the block's words should hold k x increment
  std::uint32_t increment = 0;  // the value increment of the verify
  std::uint64_t blocks = 0;     // whole blocks the write put into the check file
};

// Changed means at most this many bits of the block differ from the expected data: one per 64
// words (one bit in 2,048, f3's tolerance of 2 bits per 512-byte sector), at least one.
constexpr std::uint64_t ChangedBitsBound(std::size_t words) {
  return words / 64 > 0 ? words / 64 : 1;
}

// The block j (1 <= j <= blocks, j != k) whose words all hold value, or none. Where several fit
// (an increment with low zero bits repeats its values every 2^(32 - zero bits) blocks), the one
// nearest to k; of two equally near, the later one, as a wrapping medium puts later data on
// earlier blocks. With increment 0 every block holds 0, so no block can be told from another.
std::optional<std::uint64_t> SourceBlock(std::uint32_t value, const BlockFacts& facts);

// The class of a block, in this order: unreadable when the read failed (no words); zeroed when
// every word is 0, erased when every word is FFFFFFFF; overwritten when every word holds one
// other block's value (sourceBlock names it); for a block of two runs split at a word
// (splitWord): zeroed or erased when its own data stops there, overwritten when it holds the
// tail of one block and the head of the next (only for a block size that is a multiple of 4);
// changed when at most ChangedBitsBound bits
// differ from the expected data; else corrupted. The spare bytes of a block size that is not
// a multiple of 4 are never looked at. For a block with at least one word that is not
// expected; one pass over the block at most, less for a corrupted one.
BlockDamage ClassifyBlock(const BlockFacts& facts, std::optional<std::span<const std::byte>> words);

// The words of a block (its whole 32-bit words; spare bytes never) that differ from expected,
// and their bits that differ. One pass at memory speed over the words that are right.
struct WrongData {
  std::uint64_t words = 0;
  std::uint64_t bits = 0;
};
WrongData CountWrongData(std::span<const std::byte> words, std::uint32_t expected);

}  // namespace disktest
