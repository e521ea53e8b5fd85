#include "workers/pattern_check.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "workers/block_check.h"
#include "workers/block_classification.h"

namespace disktest {
namespace {

constexpr const char* verifyCaption = "Disk Test";
// A block whose read failed is read again in pieces of a page, and a piece that fails in
// sectors, to find which sectors fail; at most this many reads again in one verify, so a dying
// medium cannot hold the verify for ever.
constexpr std::int64_t pieceBytes = 4096;
constexpr std::int64_t sectorBytes = 512;
constexpr std::int64_t reReadLimit = 16384;

// A box for each damaged block only in the program's cycle, where nobody watches the list.
void ReportDamagedBlock(RunContext& run, const DamagedBlock& block) {
  run.ReportDamage(block);
  if (run.SizeLimit() != 0) run.ShowBox(verifyCaption, "Test Read Error");
}

// Reads bytes of the block at offset, from its byte from on, into the same place of block.
bool ReadPiece(platform::OpenFile& file, std::int64_t offset, std::byte* block, std::int64_t from,
               std::int64_t bytes) {
  const auto read =
      file.ReadAt(offset + from, {block + from, static_cast<std::size_t>(bytes)});
  return read && *read == static_cast<std::size_t>(bytes);
}

// What a block whose read failed really lost, found as badblocks finds it: the sectors that
// fail again on their own, and the words that differ in the pieces that read (where the
// pattern was written). A re-read beyond the budget counts as failed.
ExactLoss ReReadFailedBlock(platform::OpenFile& file, std::int64_t offset, std::byte* block,
                            std::int64_t blockSize, std::uint32_t expected, bool written,
                            std::int64_t& budget) {
  ExactLoss loss;
  const std::int64_t wordsEnd = written ? blockSize - blockSize % 4 : 0;
  const auto readAndCompare = [&](std::int64_t from, std::int64_t bytes) {
    if (budget <= 0) return false;
    --budget;
    if (!ReadPiece(file, offset, block, from, bytes)) return false;
    const std::int64_t end = std::min(from + bytes, wordsEnd);
    if (end > from) {
      const std::span<const std::byte> words(block + from, static_cast<std::size_t>(end - from));
      loss.bytes += 4 * static_cast<std::int64_t>(CountWrongData(words, expected).words);
    }
    return true;
  };
  for (std::int64_t piece = 0; piece < blockSize; piece += pieceBytes) {
    const std::int64_t pieceEnd = std::min(piece + pieceBytes, blockSize);
    if (readAndCompare(piece, pieceEnd - piece)) continue;
    for (std::int64_t sector = piece; sector < pieceEnd; sector += sectorBytes) {
      const std::int64_t bytes = std::min(sectorBytes, pieceEnd - sector);
      if (!readAndCompare(sector, bytes)) loss.bytes += bytes;
    }
  }
  return loss;
}

// What a damaged block that read lost, to the word; the words and bits of a changed one.
ExactLoss WrongDataOf(const BlockDamage& damage, std::span<const std::byte> words,
                      std::uint32_t expected) {
  const WrongData wrong = CountWrongData(words, expected);
  const auto wrongWords = static_cast<std::int64_t>(wrong.words);
  if (damage.kind != DamageClass::Changed) return {4 * wrongWords, 0, 0};
  return {4 * wrongWords, wrongWords, static_cast<std::int64_t>(wrong.bits)};
}

// The bytes a read did not fill hold what the block before left there, as they do in one
// buffer read over and over.
void KeepStaleBytes(std::byte* block, const std::byte* before, std::size_t got,
                    std::size_t blockBytes) {
  if (before == nullptr || before == block || got >= blockBytes) return;
  std::memcpy(block + got, before + got, blockBytes - got);
}

}  // namespace

PatternCheck::PatternCheck(RunContext& run, platform::OpenFile& file, DamageReport& report)
    : run_(run), file_(file), report_(report), reReadBudget_(reReadLimit) {}

// The list's line comes from the block check as ever; the class, only for a damaged block,
// from the words as they were read. A short read means the file ended under the verify: the
// words after it are stale, so the block is missing whatever they hold.
bool PatternCheck::Judge(std::int64_t offset, std::byte* block, const std::byte* before,
                         const BlockRead& read, bool written) {
  const std::int32_t blockSize = run_.BlockSize();
  const auto blockBytes = static_cast<std::size_t>(blockSize);
  KeepStaleBytes(block, before, read ? *read : read.Error().bytesGot, blockBytes);
  const std::span<const std::byte> words(block, blockBytes);
  const bool readFailed = !read;
  if (readFailed) {
    run_.TellSystemFailure(FailureKind::Read, verifyCaption, "Read Error", read.Error().error);
    ++run_.Outcome().failedReads;
  }
  pattern_ += run_.ValueIncrement();
  const BlockFacts facts{++number_, run_.ValueIncrement(),
                         static_cast<std::uint64_t>(report_.WrittenBlocks())};
  const auto word = FirstDifferentWord(block, blockBytes, pattern_);
  // The word as read: the re-read of a failed block fills the block again.
  const std::uint32_t found = word ? WordAt(block, *word) : 0;
  BlockDamage damage{DamageClass::Unreadable};
  if (readFailed) {
    report_.AddBlock(offset, damage,
                     ReReadFailedBlock(file_, offset, block, blockSize, pattern_, written,
                                       reReadBudget_));
  } else if (*read < blockBytes) {
    damage = {DamageClass::Missing};
    report_.AddBlock(offset, damage);
  } else if (word) {
    damage = ClassifyBlock(facts, words);
    report_.AddBlock(offset, damage, WrongDataOf(damage, words, pattern_));
  }
  if (word) {
    ReportDamagedBlock(run_, {offset, pattern_, offset + 4 * static_cast<std::int64_t>(*word),
                              found, damage.kind});
  }
  return readFailed;
}

}  // namespace disktest
