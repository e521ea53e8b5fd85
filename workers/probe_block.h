// What the probe writes into a block, and what it makes of a block it reads back. Every 512-byte
// piece of a probe block starts with the run's id and the piece's own offset on the device, and
// the rest of it is drawn from both: no other place, no other run and no device's stale or filler
// data can give the same bytes, and a block read at the wrong place says where it was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace disktest {

// The pieces that carry a header; a probe block is a whole number of them.
inline constexpr std::size_t ProbePieceBytes = 512;

// Fills block (a multiple of ProbePieceBytes) with the probe's contents for offset in run runId.
void FillProbeBlock(std::span<std::byte> block, std::uint64_t runId, std::int64_t offset);

// What a block read at a place held.
enum class ProbeFinding {
  Good,         // the block written there
  Unreadable,   // the read failed
  WriteFailed,  // the write failed
  Zeros,        // all bytes 0
  Ones,         // all bytes 0xFF
  Stale,        // what was there before the probe wrote
  Moved,        // whole the block the probe wrote for another offset (a wrap, an alias)
  Changed,      // anything else
};

struct ProbeBlockCheck {
  ProbeFinding finding = ProbeFinding::Good;
  std::int64_t writtenFor = 0;  // Moved: the offset the block was written for
};

// What read (as read at offset) holds, against the block this run writes there and before (the
// contents seen there before the probe wrote, if any).
ProbeBlockCheck CheckProbeBlock(std::span<const std::byte> read, std::uint64_t runId,
                                std::int64_t offset,
                                std::optional<std::span<const std::byte>> before);

// The offset whose probe block of run runId read is, whole; none for anything else.
std::optional<std::int64_t> ProbeBlockOffset(std::span<const std::byte> read, std::uint64_t runId);

}  // namespace disktest
