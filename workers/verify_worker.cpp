#include "workers/verify_worker.h"

#include <cstring>
#include <optional>

#include "core/queue_depth.h"
#include "workers/block_check.h"
#include "workers/block_classification.h"
#include "workers/block_pattern.h"
#include "workers/block_queue.h"
#include "workers/pattern_place.h"

namespace disktest {
namespace {

constexpr const char* verifyCaption = "Disk Test";
constexpr const char* endCaption = "Disk Read Test";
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
// fail again on their own, and the words that differ in the pieces that read. A re-read
// beyond the budget counts as failed.
ExactLoss ReReadFailedBlock(platform::OpenFile& file, std::int64_t offset, std::byte* block,
                            std::int64_t blockSize, std::uint32_t expected,
                            std::int64_t& budget) {
  ExactLoss loss;
  const std::int64_t wordsEnd = blockSize - blockSize % 4;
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

// The list's line comes from the block check as ever; the class, only for a damaged block,
// from the words as they were read. A short read means the file ended under the verify: the
// words after it are stale, so the block is missing whatever they hold. The reads go one after
// the other from where the last one ended; after a failed block, from the next block, so the
// rest of the file is compared against its own pattern values. Unbuffered, the reads of the
// blocks ahead are in flight meanwhile; each block is still compared and listed in file order.
void VerifyBlocks(RunContext& run, platform::OpenFile& file, std::int64_t size,
                  DamageReport& report) {
  const std::int32_t blockSize = run.BlockSize();
  const auto blockBytes = static_cast<std::size_t>(blockSize);
  BlockQueue blocks = RunBlocks(run, file,
                                BlocksInFlight(run.QueueDepth(), DefaultQueueDepth,
                                               run.Open().unbuffered, blockSize));
  BlockFacts facts{0, run.ValueIncrement(), static_cast<std::uint64_t>(report.WrittenBlocks())};
  std::uint32_t pattern = 0;
  std::int64_t reReadBudget = reReadLimit;
  std::int64_t position = 0;
  std::int64_t next = 0;
  run.StartClock();
  for (;;) {
    while (!blocks.Full() && run.KeepRunning() && next + blockSize <= size) {
      // Once the block before has been read, where this one goes is known.
      blocks.StartRead(blocks.Empty() ? position : next);
      next += blockSize;
    }
    if (blocks.Empty()) break;
    const std::int64_t offset = run.BytesMoved();
    std::byte* const block = blocks.OldestBuffer();
    const std::byte* const before = blocks.PreviousBuffer();
    const bool atPosition = blocks.OldestOffset() == position;
    auto read = blocks.FinishRead();
    // Read ahead where the file was to go on; it ended short under the verify since.
    if (!atPosition) read = file.ReadAt(position, {block, blockBytes});
    KeepStaleBytes(block, before, read ? *read : read.Error().bytesGot, blockBytes);
    const std::span<const std::byte> words(block, blockBytes);
    const bool readFailed = !read;
    if (readFailed) {
      run.TellSystemFailure(FailureKind::Read, verifyCaption, "Read Error", read.Error().error);
      ++run.Outcome().failedReads;
    } else {
      position += static_cast<std::int64_t>(*read);
    }
    pattern += run.ValueIncrement();
    ++facts.number;
    const auto word = FirstDifferentWord(block, blockBytes, pattern);
    // The word as read: the re-read of a failed block fills the block again.
    const std::uint32_t found = word ? WordAt(block, *word) : 0;
    BlockDamage damage{DamageClass::Unreadable};
    if (readFailed) {
      report.AddBlock(offset, damage,
                      ReReadFailedBlock(file, offset, block, blockSize, pattern, reReadBudget));
      position = offset + blockSize;
    } else if (*read < blockBytes) {
      damage = {DamageClass::Missing};
      report.AddBlock(offset, damage);
    } else if (word) {
      damage = ClassifyBlock(facts, words);
      report.AddBlock(offset, damage, WrongDataOf(damage, words, pattern));
    }
    if (word) {
      ReportDamagedBlock(run, {offset, pattern, offset + 4 * static_cast<std::int64_t>(*word),
                               found, damage.kind});
    }
    run.AddBytes(blockSize);
    run.ReportProgress();
  }
  report.SetCheckedBytes(run.BytesMoved());
}

// The check file's size; a device's size, or as much of it as the command line's size names.
std::optional<std::int64_t> PatternBytes(RunContext& run, platform::OpenFile& file) {
  if (run.Pattern() == PatternPlace::Device) {
    return DeviceExtent(run, file, verifyCaption,
                        "Size of the device unknown: nothing is verified.");
  }
  const auto size = file.Size();
  if (!size) {
    run.TellSystemFailure(FailureKind::Measure, verifyCaption,
                          "Size of the check file unknown: nothing is verified.", size.Error());
    run.Outcome().measureFailed = true;
    return std::nullopt;
  }
  return *size;
}

void VerifyFile(RunContext& run, platform::OpenFile& file, DamageReport& report) {
  const auto size = PatternBytes(run, file);
  if (!size) return;
  run.ShowTotalSize(*size);
  // Through the cache, the data just written would come back from memory, whatever the medium
  // kept: it goes to the medium and out of the cache first.
  if (!run.Open().unbuffered) {
    report.SetMayHaveReadCache(file.DropCachedPages() == platform::CachedPages::Kept);
  }
  report.SetZerosOnly(run.ValueIncrement() == 0);
  // Without a record of what the write wrote, the file's own blocks are all it is known to
  // have written: the free space now says nothing of it (other files come and go, and a
  // stopped write leaves a short file that lost nothing).
  report.SetWrittenBlocks(*size / run.BlockSize());
  VerifyBlocks(run, file, *size, report);
}

}  // namespace

void VerifyWorker(RunContext& run) {
  DamageReport& report = run.Outcome().damage.emplace(run.BlockSize());
  if (platform::File file = OpenPatternPlace(run, PatternUse::Verify, nullptr)) {
    VerifyFile(run, *file, report);
    file.reset();
  }
  run.ReleaseBlock();
  // Finishing is heard by the program's cycle, which may take the restart step before the box.
  run.Finish(VerifyDone);
  run.ShowBox(endCaption, "END !");
}

}  // namespace disktest
