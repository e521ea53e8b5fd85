#include "core/damage_report.h"

#include <algorithm>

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

bool ShowsNoData(DamageClass kind) {
  return kind != DamageClass::Overwritten && kind != DamageClass::Changed;
}

DamageReport::DamageReport(std::int64_t blockSize) : blockSize_(blockSize) {}

std::int64_t DamageReport::LostBytes() const {
  std::int64_t lost = 0;
  for (const std::int64_t bytes : classBytes_) lost += bytes;
  return lost;
}

std::int64_t DamageReport::ClassBytes(DamageClass kind) const {
  return classBytes_[static_cast<std::size_t>(kind)];
}

void DamageReport::AddBlock(std::int64_t offset, const BlockDamage& damage) {
  damagedCheckedBytes_ += blockSize_;
  std::optional<std::int64_t> source;
  if (damage.kind == DamageClass::Overwritten) {
    source = static_cast<std::int64_t>(damage.sourceBlock - 1) * blockSize_;
  }
  AddExtent(offset, blockSize_, damage.kind, source);
}

void DamageReport::AddLostTail(std::int64_t offset, std::int64_t bytes) {
  if (bytes > 0) AddExtent(offset, bytes, DamageClass::Missing, std::nullopt);
}

void DamageReport::AddExtent(std::int64_t offset, std::int64_t bytes, DamageClass kind,
                             std::optional<std::int64_t> sourceOffset) {
  classBytes_[static_cast<std::size_t>(kind)] += bytes;
  if (!firstDamaged_) firstDamaged_ = offset;
  lastDamaged_ = offset + bytes - blockSize_;
  if (ShowsNoData(kind)) {
    if (offset != noDataEnd_) noDataStart_ = offset;
    noDataEnd_ = offset + bytes;
  } else {
    noDataEnd_ = -1;
  }

  // An overwritten block joins the one before only when its source follows that one's source.
  if (open_ && open_->kind == kind && open_->offset + open_->bytes == offset &&
      (!sourceOffset || *open_->sourceOffset + open_->bytes == *sourceOffset)) {
    open_->bytes += bytes;
    if (openKept_) extents_.back().bytes = open_->bytes;
    return;
  }
  open_ = DamageExtent{offset, bytes, kind, sourceOffset};
  openKept_ = extents_.size() < ExtentLimit;
  if (openKept_) {
    extents_.push_back(*open_);
  } else {
    ++extentsDropped_;
  }
}

std::optional<CapacityVerdict> DamageReport::Capacity() const {
  const std::int64_t writtenEnd = writtenBlocks_ * blockSize_;
  std::optional<CapacityVerdict> wraps;
  const auto consider = [&](const DamageExtent& extent) {
    if (extent.kind != DamageClass::Overwritten || !extent.sourceOffset) return;
    const std::int64_t distance = *extent.sourceOffset - extent.offset;
    if (distance <= 0 || *extent.sourceOffset + extent.bytes != writtenEnd) return;
    if (!wraps) {
      wraps = CapacityVerdict{CapacityVerdict::Kind::Wraps, distance, extent.offset};
      return;
    }
    wraps->realBytes = std::min(wraps->realBytes, distance);
    wraps->lostFromOffset = std::min(wraps->lostFromOffset, extent.offset);
  };
  for (const DamageExtent& extent : extents_) consider(extent);
  if (open_ && !openKept_) consider(*open_);
  if (wraps) return wraps;

  if (noDataEnd_ != writtenEnd || writtenEnd <= 0) return std::nullopt;
  const std::int64_t lostBlocks = (noDataEnd_ - noDataStart_) / blockSize_;
  if (lostBlocks < DropMinimumBlocks || lostBlocks < writtenBlocks_ / DropShareDivisor) {
    return std::nullopt;
  }
  return CapacityVerdict{CapacityVerdict::Kind::Drops, noDataStart_, noDataStart_};
}

}  // namespace disktest
