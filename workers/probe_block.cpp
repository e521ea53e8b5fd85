/*
 * Writes blocks that can be recomputed from run id and offset, and classifies what comes back by
 * generating the expected bytes again, so no written block has to be kept. Checking tries the
 * expected offset first, then the offset the block's own header claims, then plain fillers and the
 * earlier contents. Nothing is shared between calls, so writing and checking must use the same run
 * id.
 */
#include "workers/probe_block.h"

#include <algorithm>
#include <cstring>

namespace disktest {
namespace {

constexpr std::size_t WordBytes = 8;

// splitmix64's finalizer: neighbouring inputs give unrelated words.
constexpr std::uint64_t Mixed(std::uint64_t value) {
  value ^= value >> 30;
  value *= 0xBF58476D1CE4E5B9ULL;
  value ^= value >> 27;
  value *= 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

void PutWord(std::byte* at, std::uint64_t word) { std::memcpy(at, &word, WordBytes); }

std::uint64_t WordAt(const std::byte* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, WordBytes);
  return word;
}

bool AllBytes(std::span<const std::byte> bytes, std::byte value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](std::byte b) { return b == value; });
}

bool IsProbeBlockFor(std::span<const std::byte> read, std::uint64_t runId, std::int64_t offset) {
  // Without the empty test the loop would run zero times and an empty read would match.
  if (read.empty() || read.size() % ProbePieceBytes != 0) return false;
  std::byte piece[ProbePieceBytes];
  for (std::size_t at = 0; at < read.size(); at += ProbePieceBytes) {
    FillProbeBlock(piece, runId, offset + static_cast<std::int64_t>(at));
    if (std::memcmp(piece, read.data() + at, ProbePieceBytes) != 0) return false;
  }
  return true;
}

}  // namespace

void FillProbeBlock(std::span<std::byte> block, std::uint64_t runId, std::int64_t offset) {
  for (std::size_t at = 0; at + ProbePieceBytes <= block.size(); at += ProbePieceBytes) {
    const auto pieceOffset = static_cast<std::uint64_t>(offset) + at;
    std::byte* piece = block.data() + at;
    PutWord(piece, runId);
    PutWord(piece + WordBytes, pieceOffset);
    const std::uint64_t seed = Mixed(runId ^ Mixed(pieceOffset));
    // Words 0 and 1 are the header; the seed plus the word's index gives each remaining word its
    // own input.
    for (std::size_t word = 2; word < ProbePieceBytes / WordBytes; ++word) {
      PutWord(piece + word * WordBytes, Mixed(seed + word));
    }
  }
}

std::optional<std::int64_t> ProbeBlockOffset(std::span<const std::byte> read,
                                             std::uint64_t runId) {
  if (read.size() < ProbePieceBytes || WordAt(read.data()) != runId) return std::nullopt;
  const auto offset = static_cast<std::int64_t>(WordAt(read.data() + WordBytes));
  // The header only proposes an offset; every piece must match it, so a block mixed from two
  // places gives none.
  if (offset < 0 || !IsProbeBlockFor(read, runId, offset)) return std::nullopt;
  return offset;
}

ProbeBlockCheck CheckProbeBlock(std::span<const std::byte> read, std::uint64_t runId,
                                std::int64_t offset,
                                std::optional<std::span<const std::byte>> before) {
  // The order decides: Good comes first, so Moved always names another offset.
  if (IsProbeBlockFor(read, runId, offset)) return {ProbeFinding::Good};
  if (const auto writtenFor = ProbeBlockOffset(read, runId)) {
    return {ProbeFinding::Moved, *writtenFor};
  }
  if (AllBytes(read, std::byte{0})) return {ProbeFinding::Zeros};
  if (AllBytes(read, std::byte{0xFF})) return {ProbeFinding::Ones};
  // Reached after the fillers, so a place that held zeros before and still does is Zeros, not
  // Stale.
  if (before && std::equal(read.begin(), read.end(), before->begin(), before->end())) {
    return {ProbeFinding::Stale};
  }
  return {ProbeFinding::Changed};
}

}  // namespace disktest
