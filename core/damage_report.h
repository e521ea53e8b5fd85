// What a verify found, as data: the bytes of each kind of damage, the damaged stretches of the
// check file, and what they tell about the medium's real capacity. The verify fills it block by
// block; the programs show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace disktest {

// The kind of damage of one block.
enum class DamageClass : std::uint8_t {
  Zeroed,       // every word 0
  Erased,       // every word FFFFFFFF
  Overwritten,  // every word holds another block's value: that block's data landed here
  Changed,      // the expected data with a few bits wrong
  Corrupted,    // anything else
  Unreadable,   // the read failed
  Missing,      // the data is not there: a short read, or a tail the file no longer holds
};
inline constexpr std::size_t DamageClassCount = 7;
// Every class, in the order the summaries list them.
inline constexpr DamageClass AllDamageClasses[DamageClassCount] = {
    DamageClass::Zeroed,    DamageClass::Erased,     DamageClass::Overwritten,
    DamageClass::Changed,   DamageClass::Corrupted,  DamageClass::Unreadable,
    DamageClass::Missing,
};

// "zeroed", "erased", ...: the names the JSON summary and the terminal use.
std::string_view DamageClassName(DamageClass kind);
// The class of that name; none for a name that is no class's.
std::optional<DamageClass> DamageClassNamed(std::string_view name);

// What a dropping medium shows for what lies beyond its real size: no data at all.
bool ShowsNoData(DamageClass kind);

// One class found in one block; sourceBlock (from 1) names the block whose data an overwritten
// block holds, 0 for every other class. A block made of two runs split at a word: for an
// overwritten one, the words from splitWord on hold block sourceBlock + 1's data (two
// neighbours' data, as a medium whose size is no whole number of blocks gives it back; the
// words before it are the tail of sourceBlock); for a zeroed or erased one, the words before
// splitWord held the block's own data (the edge of a dropping medium). 0: the whole block.
struct BlockDamage {
  DamageClass kind = DamageClass::Corrupted;
  std::uint64_t sourceBlock = 0;
  std::uint64_t splitWord = 0;
  bool operator==(const BlockDamage&) const = default;
};

// What a damaged block lost, finer than the block: bytes of its words that differ from the
// expected data (for an unreadable block, the bytes of the sectors that failed again on their
// own, and the words that differ in those that read), and the words and bits that differ in a
// changed block.
struct ExactLoss {
  std::int64_t bytes = 0;
  std::int64_t changedWords = 0;
  std::int64_t changedBits = 0;
  bool operator==(const ExactLoss&) const = default;
};

// Consecutive damaged blocks of one class, in bytes of the check file. sourceOffset, for
// overwritten blocks only, is where the data found at offset was written; it moves with offset.
struct DamageExtent {
  std::int64_t offset = 0;
  std::int64_t bytes = 0;
  DamageClass kind = DamageClass::Corrupted;
  std::optional<std::int64_t> sourceOffset;
  bool operator==(const DamageExtent&) const = default;
};

// What the extents show about the medium. Wraps: later blocks landed on earlier ones, so the
// medium holds realBytes and the data written from lostFromOffset on was overwritten. Drops:
// nothing beyond realBytes came back; lostFromOffset is the same offset.
struct CapacityVerdict {
  enum class Kind { Wraps, Drops };
  Kind kind = Kind::Drops;
  std::int64_t realBytes = 0;
  std::int64_t lostFromOffset = 0;
  bool operator==(const CapacityVerdict&) const = default;
};

// A report as a saved summary gives it back: its totals and capacity verdict as they were
// counted then, and the extents it lists.
struct SavedDamage {
  std::int64_t checkedBytes = 0;
  std::int64_t okBytes = 0;
  std::int64_t lostBytes = 0;
  std::vector<DamageExtent> extents;
  std::int64_t extentsDropped = 0;
  std::optional<CapacityVerdict> capacity;
};

// "wraps" or "drops": the names the JSON summary uses.
std::string_view CapacityKindName(CapacityVerdict::Kind kind);
// The kind of that name; none for another name.
std::optional<CapacityVerdict::Kind> CapacityKindNamed(std::string_view name);

class DamageReport {
 public:
  // At most this many extents are kept; the count of those that did not fit is kept instead. A
  // fully fake drive gives a handful of extents; only scattered damage could reach it.
  static constexpr std::size_t ExtentLimit = 10000;

  // A dropping medium's lost tail counts only when it holds at least this share (1 / N) of the
  // blocks the write put there, and at least two blocks: a worn disk whose last block fails
  // does not lie about its size.
  static constexpr std::int64_t DropShareDivisor = 64;
  static constexpr std::int64_t DropMinimumBlocks = 2;

  explicit DamageReport(std::int64_t blockSize);
  // The report a saved summary tells: its totals and verdict stand as saved, not recounted from
  // its extents (which a summary may list only in part). Its block size is not known: 1.
  static DamageReport Restored(SavedDamage saved);

  // The whole blocks the write put into the check file, which is what a verify expects back:
  // the file's own whole blocks, or more only where a record of the write says so.
  void SetWrittenBlocks(std::int64_t blocks) { writtenBlocks_ = blocks; }
  std::int64_t WrittenBlocks() const { return writtenBlocks_; }

  // A damaged block that the verify read (or tried to) at offset; without exact, the whole of
  // its words counts as lost.
  void AddBlock(std::int64_t offset, const BlockDamage& damage,
                std::optional<ExactLoss> exact = std::nullopt);
  // The whole blocks from offset on that the write put there and the file no longer holds.
  void AddLostTail(std::int64_t offset, std::int64_t bytes);
  // Counts, beside the extents, the damaged bytes before offset, so that a split there stays
  // exact however many extents did not fit. Set before the first block is added.
  void SplitAt(std::int64_t offset) { split_ = offset; }
  std::optional<std::int64_t> Split() const { return split_; }
  // The bytes of every extent, kept or not, before the split (LostBytes has them all).
  std::int64_t DamagedBytesBeforeSplit() const { return damagedBeforeSplit_; }
  // Bytes of whole blocks the verify read and compared, damaged or not.
  void SetCheckedBytes(std::int64_t bytes) { checkedBytes_ = bytes; }

  // The verify read through the system's cache and its pages could not all be dropped first:
  // it may have read what the cache held instead of what the medium holds.
  void SetMayHaveReadCache(bool may) { mayHaveReadCache_ = may; }
  bool MayHaveReadCache() const { return mayHaveReadCache_; }
  // Every word the write put there is 0 (an increment of 0 mod 2^32): a medium that gives
  // zeros back cannot be told from one that kept the data.
  void SetZerosOnly(bool zerosOnly) { zerosOnly_ = zerosOnly; }
  bool ZerosOnly() const { return zerosOnly_; }

  std::int64_t BlockSize() const { return blockSize_; }
  std::int64_t CheckedBytes() const { return checkedBytes_; }
  // The figures finer than the block. Compared: the bytes of the whole words of the blocks
  // read (the spare bytes of a size that is not a multiple of 4 are never compared, and a block
  // of 1 to 3 bytes has no word). Lost: per class, the exact bytes (ExactLoss) and the
  // missing tail; good: compared bytes that came back as written.
  std::int64_t ComparedBytes() const;
  std::int64_t GoodBytesExact() const;
  std::int64_t LostBytesExact() const;
  std::int64_t ClassBytesExact(DamageClass kind) const;
  std::int64_t ChangedWords() const { return changedWords_; }
  std::int64_t ChangedBits() const { return changedBits_; }
  std::int64_t OkBytes() const { return checkedBytes_ - damagedCheckedBytes_; }
  std::int64_t LostBytes() const;
  std::int64_t ClassBytes(DamageClass kind) const;
  const std::vector<DamageExtent>& Extents() const { return extents_; }
  std::int64_t ExtentsDropped() const { return extentsDropped_; }
  // Offsets of the first and the last damaged block; none without damage.
  std::optional<std::int64_t> FirstDamagedOffset() const { return firstDamaged_; }
  std::optional<std::int64_t> LastDamagedOffset() const { return lastDamaged_; }
  // Wraps when an overwritten extent's source lies after it and reaches into the last block
  // written: the real size is the shortest distance of an overwritten extent that divides that
  // one's and whose source lies in the last lap (a file of several laps leaves distances of
  // several real sizes); exact to the word, where blocks split between two neighbours show it.
  // Else drops when every block from some offset to the end of the blocks written showed no
  // data (zeroed, erased, corrupted, unreadable or missing), in a stretch of at least
  // DropMinimumBlocks and 1 / DropShareDivisor of those blocks; the real size ends at the first
  // word without data. Else none.
  std::optional<CapacityVerdict> Capacity() const;

 private:
  // goodHeadBytes: the bytes at the start of a block that still held data, before no data.
  void AddExtent(std::int64_t offset, std::int64_t bytes, DamageClass kind,
                 std::optional<std::int64_t> sourceOffset, std::int64_t goodHeadBytes);

  std::int64_t blockSize_;
  std::int64_t writtenBlocks_ = 0;
  std::int64_t checkedBytes_ = 0;
  std::int64_t damagedCheckedBytes_ = 0;
  std::array<std::int64_t, DamageClassCount> classBytes_{};
  std::array<std::int64_t, DamageClassCount> classBytesExact_{};
  std::int64_t lostComparedExact_ = 0;
  std::int64_t changedWords_ = 0;
  std::int64_t changedBits_ = 0;
  bool mayHaveReadCache_ = false;
  bool zerosOnly_ = false;
  std::vector<DamageExtent> extents_;
  std::int64_t extentsDropped_ = 0;
  // The extent that the next block may extend, kept also when it did not fit.
  std::optional<DamageExtent> open_;
  bool openKept_ = false;
  std::optional<std::int64_t> split_;
  std::int64_t damagedBeforeSplit_ = 0;
  // A restored report's saved totals, which stand for the counted ones.
  struct SavedTotals {
    std::int64_t lostBytes = 0;
    std::optional<CapacityVerdict> capacity;
  };
  std::optional<SavedTotals> saved_;
  std::optional<std::int64_t> firstDamaged_;
  std::optional<std::int64_t> lastDamaged_;
  // The stretch of consecutive blocks that showed no data, ending where the last one ended.
  std::int64_t noDataStart_ = 0;
  std::int64_t noDataEnd_ = -1;
};

}  // namespace disktest
