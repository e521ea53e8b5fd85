/*
 * Collects the damage a verify finds and derives from it totals, a list of damaged stretches and a
 * verdict on real capacity. AddBlock and AddLostTail both feed AddExtent, which updates the
 * per-class bytes, joins neighbours and tracks the latest stretch without data. Capacity then
 * reads those stretches together with the written block count. Damage must be added in ascending
 * order of offset, since joining, the first and last damaged offsets and the no-data stretch all
 * build on the previous call. A restored report answers from its saved totals instead.
 */
#include "core/damage_report.h"

#include <algorithm>
#include <utility>

namespace disktest {

std::string_view DamageClassName(DamageClass kind) {
  switch (kind) {
    case DamageClass::Zeroed: return "zeroed";
    case DamageClass::Erased: return "erased";
    case DamageClass::Overwritten: return "overwritten";
    case DamageClass::Changed: return "changed";
    case DamageClass::Corrupted: return "corrupted";
    case DamageClass::Unreadable: return "unreadable";
    case DamageClass::Missing: return "missing";
  }
  return "corrupted";
}

// Searches by way of DamageClassName, so the two directions cannot disagree; a class left out of
// AllDamageClasses would not be found.
std::optional<DamageClass> DamageClassNamed(std::string_view name) {
  for (const DamageClass kind : AllDamageClasses) {
    if (DamageClassName(kind) == name) return kind;
  }
  return std::nullopt;
}

std::string_view CapacityKindName(CapacityVerdict::Kind kind) {
  return kind == CapacityVerdict::Kind::Wraps ? "wraps" : "drops";
}

std::optional<CapacityVerdict::Kind> CapacityKindNamed(std::string_view name) {
  for (const auto kind : {CapacityVerdict::Kind::Wraps, CapacityVerdict::Kind::Drops}) {
    if (CapacityKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

bool ShowsNoData(DamageClass kind) {
  return kind != DamageClass::Overwritten && kind != DamageClass::Changed;
}

DamageReport::DamageReport(std::int64_t blockSize) : blockSize_(blockSize) {}

DamageReport DamageReport::Restored(SavedDamage saved) {
  // A block size of 1 keeps the division in ComparedBytes defined; that method then gives 0, as a
  // 1-byte block holds no whole word.
  DamageReport report(1);
  report.checkedBytes_ = saved.checkedBytes;
  // Stored as the difference so that OkBytes gives back the saved figure: 100 checked and 90 ok
  // become 10 damaged.
  report.damagedCheckedBytes_ = saved.checkedBytes - saved.okBytes;
  report.extents_ = std::move(saved.extents);
  report.extentsDropped_ = saved.extentsDropped;
  report.saved_ = SavedTotals{saved.lostBytes, saved.capacity};
  return report;
}

std::int64_t DamageReport::LostBytes() const {
  if (saved_) return saved_->lostBytes;
  std::int64_t lost = 0;
  for (const std::int64_t bytes : classBytes_) lost += bytes;
  return lost;
}

std::int64_t DamageReport::ClassBytes(DamageClass kind) const {
  return classBytes_[static_cast<std::size_t>(kind)];
}

std::int64_t DamageReport::ComparedBytes() const {
  // With blocks of 4098 bytes, 8196 checked bytes are 2 blocks of 4096 compared bytes each, 8192
  // in all.
  return checkedBytes_ / blockSize_ * (blockSize_ - blockSize_ % 4);
}

std::int64_t DamageReport::GoodBytesExact() const {
  // A missing block without exact figures counts its spare bytes as lost too: one block of 4098
  // loses 4098 of 4096 compared bytes, and the floor makes that 0.
  return std::max<std::int64_t>(0, ComparedBytes() - lostComparedExact_);
}

std::int64_t DamageReport::LostBytesExact() const {
  std::int64_t lost = 0;
  for (const std::int64_t bytes : classBytesExact_) lost += bytes;
  return lost;
}

std::int64_t DamageReport::ClassBytesExact(DamageClass kind) const {
  return classBytesExact_[static_cast<std::size_t>(kind)];
}

void DamageReport::AddBlock(std::int64_t offset, const BlockDamage& damage,
                            std::optional<ExactLoss> exact) {
  damagedCheckedBytes_ += blockSize_;
  const auto split = static_cast<std::int64_t>(damage.splitWord);
  std::optional<std::int64_t> source;
  if (damage.kind == DamageClass::Overwritten) {
    // Word 0 holds the word of sourceBlock that lies 4 x splitWord bytes before its end.
    const auto sourceBlock = static_cast<std::int64_t>(damage.sourceBlock);
    // Source blocks count from 1. With 4096-byte blocks and source block 3, split 0 gives 8192;
    // split 256 gives 12288 - 1024 = 11264.
    source = split == 0 ? (sourceBlock - 1) * blockSize_ : sourceBlock * blockSize_ - 4 * split;
  }
  if (!exact) {
    const std::int64_t words = blockSize_ - blockSize_ % 4;
    exact = ExactLoss{damage.kind == DamageClass::Missing ? blockSize_ : words, 0, 0};
  }
  classBytesExact_[static_cast<std::size_t>(damage.kind)] += exact->bytes;
  lostComparedExact_ += exact->bytes;
  changedWords_ += exact->changedWords;
  changedBits_ += exact->changedBits;
  // A drop's edge: the data stops coming back at the split, not at the block.
  const bool edge = split != 0 && ShowsNoData(damage.kind);
  AddExtent(offset, blockSize_, damage.kind, source, edge ? 4 * split : 0);
}

void DamageReport::AddLostTail(std::int64_t offset, std::int64_t bytes) {
  if (bytes <= 0) return;
  // The tail was never read, so it enters neither the checked damage nor the compared loss, only
  // the class totals.
  classBytesExact_[static_cast<std::size_t>(DamageClass::Missing)] += bytes;
  AddExtent(offset, bytes, DamageClass::Missing, std::nullopt, 0);
}

void DamageReport::AddExtent(std::int64_t offset, std::int64_t bytes, DamageClass kind,
                             std::optional<std::int64_t> sourceOffset,
                             std::int64_t goodHeadBytes) {
  // Totals are updated before any joining or dropping, so they stay exact when the extent list is
  // full.
  classBytes_[static_cast<std::size_t>(kind)] += bytes;
  // Only the part before the split counts: 4096 bytes at 8192 with a split at 10000 add 1808.
  if (split_) damagedBeforeSplit_ += std::clamp(*split_, offset, offset + bytes) - offset;
  if (!firstDamaged_) firstDamaged_ = offset;
  lastDamaged_ = offset + bytes - blockSize_;
  if (ShowsNoData(kind)) {
    // A gap or a good head begins a new stretch. A block at 8192 with 1024 good bytes starts it at
    // 9216.
    if (offset != noDataEnd_ || goodHeadBytes != 0) noDataStart_ = offset + goodHeadBytes;
    noDataEnd_ = offset + bytes;
  } else {
    // Data came back here, so the stretch is broken; -1 matches no offset, and the next block
    // without data starts afresh.
    noDataEnd_ = -1;
  }

  // An overwritten block joins the one before only when its source follows that one's source.
  if (open_ && open_->kind == kind && open_->offset + open_->bytes == offset &&
      (!sourceOffset || *open_->sourceOffset + open_->bytes == *sourceOffset)) {
    open_->bytes += bytes;
    // A kept open extent is the last one pushed, so back() is its copy in the list.
    if (openKept_) extents_.back().bytes = open_->bytes;
    return;
  }
  open_ = DamageExtent{offset, bytes, kind, sourceOffset};
  // The open extent is tracked even when it does not fit, so a long stretch of joined blocks
  // counts as one dropped extent, not one per block.
  openKept_ = extents_.size() < ExtentLimit;
  if (openKept_) {
    extents_.push_back(*open_);
  } else {
    ++extentsDropped_;
  }
}

std::optional<CapacityVerdict> DamageReport::Capacity() const {
  if (saved_) return saved_->capacity;
  const std::int64_t writtenEnd = writtenBlocks_ * blockSize_;
  std::vector<DamageExtent> forward;
  const auto keepForward = [&](const DamageExtent& extent) {
    // Keeping only sources beyond the extent makes every distance below positive, so the
    // remainders never divide by zero.
    if (extent.kind == DamageClass::Overwritten && extent.sourceOffset &&
        *extent.sourceOffset > extent.offset) {
      forward.push_back(extent);
    }
  };
  for (const DamageExtent& extent : extents_) keepForward(extent);
  if (open_ && !openKept_) keepForward(*open_);
  // The proof of a wrap: data from the last block written landed before it. Where the real
  // size is no whole number of blocks, the stretch that holds it ends inside that block.
  std::vector<std::int64_t> proofs;
  for (const DamageExtent& extent : forward) {
    const std::int64_t sourceEnd = *extent.sourceOffset + extent.bytes;
    if (sourceEnd > writtenEnd - blockSize_ && sourceEnd <= writtenEnd) {
      proofs.push_back(*extent.sourceOffset - extent.offset);
    }
  }
  if (!proofs.empty()) {
    // Every distance of a wrap is a whole number of real sizes, and data survives only from
    // the last lap, which nothing written later overwrote.
    const auto lastLap = [&](const DamageExtent& extent, std::int64_t distance) {
      return *extent.sourceOffset + extent.bytes + distance >= writtenEnd;
    };
    // Say 10 MiB were written to a medium of 4 MiB. Offsets 0, 2 and 4 MiB then hold data from 8,
    // 6 and 8, at distances 8, 4 and 4. The first and last reach the written end, so the proofs
    // are 8 and 4. The shortest distance dividing a proof is 4, the real size, and the lowest
    // matching offset is 0.
    CapacityVerdict wraps{CapacityVerdict::Kind::Wraps, proofs.front(), writtenEnd};
    for (const DamageExtent& extent : forward) {
      const std::int64_t distance = *extent.sourceOffset - extent.offset;
      const bool divides = std::any_of(proofs.begin(), proofs.end(),
                                       [&](std::int64_t proof) { return proof % distance == 0; });
      if (divides && lastLap(extent, distance)) {
        wraps.realBytes = std::min(wraps.realBytes, distance);
      }
    }
    for (const DamageExtent& extent : forward) {
      const std::int64_t distance = *extent.sourceOffset - extent.offset;
      if (distance % wraps.realBytes == 0 && lastLap(extent, distance)) {
        wraps.lostFromOffset = std::min(wraps.lostFromOffset, extent.offset);
      }
    }
    return wraps;
  }

  if (noDataEnd_ != writtenEnd || writtenEnd <= 0) return std::nullopt;
  const std::int64_t lostBlocks = (noDataEnd_ - noDataStart_) / blockSize_;
  // Of 1000 written blocks at least 15 must be lost; of 100, the share is 1 and the minimum of 2
  // decides. A partly good edge block is rounded away in the count.
  if (lostBlocks < DropMinimumBlocks || lostBlocks < writtenBlocks_ / DropShareDivisor) {
    return std::nullopt;
  }
  return CapacityVerdict{CapacityVerdict::Kind::Drops, noDataStart_, noDataStart_};
}

}  // namespace disktest
