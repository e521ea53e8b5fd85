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

// What a dropping medium shows for what lies beyond its real size: no data at all.
bool ShowsNoData(DamageClass kind);

// One class found in one block; sourceBlock (from 1) names the block whose data an overwritten
// block holds, 0 for every other class.
struct BlockDamage {
  DamageClass kind = DamageClass::Corrupted;
  std::uint64_t sourceBlock = 0;
  bool operator==(const BlockDamage&) const = default;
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

  // The whole blocks the write put into the check file, which is what a verify expects back:
  // the file's own whole blocks, or more only where a record of the write says so.
  void SetWrittenBlocks(std::int64_t blocks) { writtenBlocks_ = blocks; }
  std::int64_t WrittenBlocks() const { return writtenBlocks_; }

  // A damaged block that the verify read (or tried to) at offset.
  void AddBlock(std::int64_t offset, const BlockDamage& damage);
  // The whole blocks from offset on that the write put there and the file no longer holds.
  void AddLostTail(std::int64_t offset, std::int64_t bytes);
  // Bytes of whole blocks the verify read and compared, damaged or not.
  void SetCheckedBytes(std::int64_t bytes) { checkedBytes_ = bytes; }

  std::int64_t BlockSize() const { return blockSize_; }
  std::int64_t CheckedBytes() const { return checkedBytes_; }
  std::int64_t OkBytes() const { return checkedBytes_ - damagedCheckedBytes_; }
  std::int64_t LostBytes() const;
  std::int64_t ClassBytes(DamageClass kind) const;
  const std::vector<DamageExtent>& Extents() const { return extents_; }
  std::int64_t ExtentsDropped() const { return extentsDropped_; }
  // Offsets of the first and the last damaged block; none without damage.
  std::optional<std::int64_t> FirstDamagedOffset() const { return firstDamaged_; }
  std::optional<std::int64_t> LastDamagedOffset() const { return lastDamaged_; }
  // Wraps when an overwritten extent's source lies after it and reaches the end of the blocks
  // written: the real size is the shortest such distance (a file of several laps leaves
  // distances of several real sizes). Else drops when every block from some offset to the end
  // of the blocks written showed no data (zeroed, erased, corrupted, unreadable or missing), in
  // a stretch of at least DropMinimumBlocks and 1 / DropShareDivisor of those blocks. Else none.
  std::optional<CapacityVerdict> Capacity() const;

 private:
  void AddExtent(std::int64_t offset, std::int64_t bytes, DamageClass kind,
                 std::optional<std::int64_t> sourceOffset);

  std::int64_t blockSize_;
  std::int64_t writtenBlocks_ = 0;
  std::int64_t checkedBytes_ = 0;
  std::int64_t damagedCheckedBytes_ = 0;
  std::array<std::int64_t, DamageClassCount> classBytes_{};
  std::vector<DamageExtent> extents_;
  std::int64_t extentsDropped_ = 0;
  // The extent that the next block may extend, kept also when it did not fit.
  std::optional<DamageExtent> open_;
  bool openKept_ = false;
  std::optional<std::int64_t> firstDamaged_;
  std::optional<std::int64_t> lastDamaged_;
  // The stretch of consecutive blocks that showed no data, ending where the last one ended.
  std::int64_t noDataStart_ = 0;
  std::int64_t noDataEnd_ = -1;
};

}  // namespace disktest
