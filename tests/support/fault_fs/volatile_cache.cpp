/*
 * Holds recent writes in grain-sized pieces over a medium reached only through two callbacks. Two
 * maps describe the same pieces: pieces_ by grain index, and byAge_ by the sequence number of the
 * last write, so both must change together. Write fills pieces and pushes out the oldest beyond
 * capacity, while Overlay lays them over data already read from the medium. Flush, Cut and Drain
 * walk byAge_, so pieces go out oldest write first.
 */
#include "volatile_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fault_fs {

VolatileCache::VolatileCache(CacheShape shape, MediumIo read, MediumWrite write)
    : shape_(shape), read_(std::move(read)), write_(std::move(write)), random_(shape.seed) {}

bool VolatileCache::Write(std::uint64_t offset, const char* data, std::uint64_t length,
                          std::uint64_t fileLength) {
  if (length == 0) return true;
  const std::uint64_t grain = shape_.grain;
  // The last index comes from the last byte, so 4096 bytes at 4096 with grain 4096 touch piece 1
  // alone; a zero length would underflow here.
  for (std::uint64_t index = offset / grain; index <= (offset + length - 1) / grain; ++index) {
    const std::uint64_t start = index * grain;
    auto found = pieces_.find(index);
    if (found == pieces_.end()) {
      Piece piece;
      piece.bytes.assign(grain, '\0');
      // The part of the grain the file already holds comes from the medium, so a write of
      // part of a grain keeps the rest.
      piece.valid = fileLength > start ? std::min(grain, fileLength - start) : 0;
      if (piece.valid > 0 && !read_(start, piece.bytes.data(), piece.valid)) return false;
      found = pieces_.emplace(index, std::move(piece)).first;
    } else {
      // The old age key must go before written changes, or byAge_ would list the piece twice.
      byAge_.erase(found->second.written);
    }
    Piece& piece = found->second;
    const std::uint64_t from = std::max(offset, start);
    const std::uint64_t to = std::min(offset + length, start + grain);
    std::memcpy(piece.bytes.data() + (from - start), data + (from - offset), to - from);
    piece.valid = std::max(piece.valid, to - start);
    piece.written = ++sequence_;
    piece.dirty = true;
    piece.flushedSince = false;
    byAge_.emplace(piece.written, index);
  }
  // With grain 4096 and capacity 10000, a third piece makes 12288 bytes, so one is pushed out.
  while (shape_.capacity > 0 && pieces_.size() * grain > shape_.capacity) {
    if (!PushOutOldest()) return false;
  }
  return true;
}

void VolatileCache::Overlay(std::uint64_t offset, char* data, std::uint64_t length) const {
  if (length == 0) return;
  const std::uint64_t grain = shape_.grain;
  const std::uint64_t last = (offset + length - 1) / grain;
  for (auto piece = pieces_.lower_bound(offset / grain);
       piece != pieces_.end() && piece->first <= last; ++piece) {
    const std::uint64_t start = piece->first * grain;
    const std::uint64_t from = std::max(offset, start);
    const std::uint64_t to = std::min(offset + length, start + piece->second.valid);
    if (from >= to) continue;
    std::memcpy(data + (from - offset), piece->second.bytes.data() + (from - start), to - from);
  }
}

bool VolatileCache::Flush() {
  for (const auto& [age, index] : byAge_) {
    Piece& piece = pieces_.at(index);
    // Outside honest mode the piece stays dirty yet is marked flushed, which is how Cut can report
    // an acknowledged piece as dropped.
    if (piece.dirty && shape_.mode == CacheMode::Honest && !Store(index, piece)) return false;
    piece.flushedSince = true;
  }
  return true;
}

void VolatileCache::Truncate(std::uint64_t size) {
  const std::uint64_t grain = shape_.grain;
  for (auto piece = pieces_.lower_bound(size / grain); piece != pieces_.end();) {
    const std::uint64_t start = piece->first * grain;
    if (start >= size) {
      byAge_.erase(piece->second.written);
      piece = pieces_.erase(piece);
      continue;
    }
    Piece& kept = piece->second;
    kept.valid = std::min(kept.valid, size - start);
    // Zeroes the cut tail, because a later write past valid raises valid over the gap and would
    // bring the old bytes back.
    std::fill(kept.bytes.begin() + static_cast<std::ptrdiff_t>(kept.valid), kept.bytes.end(), '\0');
    ++piece;
  }
}

std::vector<std::string> VolatileCache::Cut() {
  std::vector<std::string> lines;
  for (const auto& [age, index] : byAge_) {
    Piece& piece = pieces_.at(index);
    if (!piece.dirty) continue;
    // A number is drawn only in reorder mode and only for dirty pieces, so the same seed and calls
    // repeat the same choices.
    const bool keep = shape_.mode == CacheMode::Reorder && (random_() & 1) != 0;
    const bool kept = keep && Store(index, piece);
    lines.push_back(std::string(kept ? "kept " : "dropped ") +
                    std::to_string(index * shape_.grain) + " " + std::to_string(piece.valid) +
                    (piece.flushedSince ? " acknowledged" : " in-flight"));
  }
  pieces_.clear();
  byAge_.clear();
  return lines;
}

bool VolatileCache::Drain() {
  for (const auto& [age, index] : byAge_) {
    Piece& piece = pieces_.at(index);
    if (piece.dirty && !Store(index, piece)) return false;
  }
  return true;
}

bool VolatileCache::Store(std::uint64_t index, Piece& piece) {
  if (!write_(index * shape_.grain, piece.bytes.data(), piece.valid)) return false;
  piece.dirty = false;
  return true;
}

bool VolatileCache::PushOutOldest() {
  const auto oldest = byAge_.begin();
  const auto piece = pieces_.find(oldest->second);
  // Stores before erasing, so a failed write leaves the piece in both maps.
  if (piece->second.dirty && !Store(piece->first, piece->second)) return false;
  pieces_.erase(piece);
  byAge_.erase(oldest);
  return true;
}

}  // namespace fault_fs
