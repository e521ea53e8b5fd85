// The probe: whether a device holds what it announces, found by writing few blocks.
//
// Blocks are tested in batches, neighbouring blocks as one transfer: each block of a batch is
// read (a read that fails marks the place unreadable and nothing is written there), all are saved
// to the undo file with one flush (before any is overwritten), each is overwritten with contents
// unique to its offset and this run (probe_block.h), the device is flushed once, and each is
// read back. The reads and writes of a batch go several at once through the device's queue.
// 1. The spread: block 0, every power of two, 32 evenly spaced blocks and the last block, as two
//    batches: the lower half of the device, then the upper.
// 2. The flood: 256 KiB more written past a write cache that could hold the spread. Where the
//    spread already read back good places below only bad ones, it is eight runs of eight blocks
//    spread between the highest good and the lowest bad place, tested as places; elsewhere it is
//    written low on the device.
// 3. Every place of the spread read back again. A block that reads as the probe block of another
//    offset, at any read (a save's read included), shows a wrap: its period divides the distance
//    between the two offsets, and the smallest divisor d for which the block d blocks further on
//    reads the same as the lower one is the real size (reads only).
// 4. Without a wrap, a bad place below a good one means damage; bad places only above the good
//    ones mean the data beyond some edge is dropped: steps of three blocks between the highest
//    good place and the lowest bad one find the edge to the block.
// 2b. Where every place still reads good, a cache larger than the flood could be giving the
//    blocks back: floods of twice, four and eight times its size follow, each with every place
//    read back, until one reads bad (or shows a wrap), up to ProbeDeepFloodBytes in all.
// 5. A place that read back right after its write and not at the end, without another place's
//    block, shows a write cache that lost it: the bytes written after it bound the cache. Behind
//    such a cache the flood's places are read again after one more flood, and each step floods
//    that bound, testing more places at once.
// A wrap whose real size puts no place of the spread onto another one is not seen (a device that
// ignores the high bits of its addresses, the common fake, always is).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "platform/open_file.h"
#include "workers/probe_block.h"
#include "workers/undo_file.h"

namespace disktest {

// The bytes written past a write cache after the spread: with the spread and the blocks put back,
// the probe writes about a MiB, what f3probe writes on a fake that drops (a larger cache that
// gives back and then loses a block is still seen, and estimated).
inline constexpr std::int64_t ProbeFloodBytes = 256 << 10;
// The most the floods past a larger cache write on a device that shows nothing bad: a cache
// larger than this that never loses a block within it is not seen.
inline constexpr std::int64_t ProbeDeepFloodBytes = 8 << 20;
// The smallest block the probe writes: the page size of flash media and file systems.
inline constexpr std::int64_t ProbeBlockBytesMin = 4096;

struct ProbeSettings {
  std::uint64_t runId = 0;                        // unique to this run
  std::int64_t blockBytes = ProbeBlockBytesMin;   // a multiple of the device's logical sector
  bool throughCache = false;  // the target is read through the system's cache: drop it first
  // Asked before each batch is saved and written: true stops the probe there (none: never).
  std::function<bool()> stopAsked = {};
};

enum class ProbeKind { Real, Wraps, Drops, Damaged };

// How many of a place's first bytes the report keeps.
inline constexpr std::size_t ProbeShownBytes = 16;

struct ProbePlace {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  ProbeBlockCheck found;                 // at its last read
  bool written = false;
  bool goodRightAfterWrite = false;
  std::array<std::uint8_t, ProbeShownBytes> firstBytes{};  // of its last read
  double writeSeconds = 0;               // its write and flush
  double readSeconds = 0;                // its last read
  std::int64_t writtenBefore = 0;        // bytes the probe had written when it wrote here
  platform::SystemError error;           // why it was unreadable or not written
};

struct ProbeReport {
  std::int64_t announcedBytes = 0;
  std::int64_t usableBytes = 0;
  ProbeKind kind = ProbeKind::Real;
  std::int64_t blockBytes = 0;
  std::int64_t bytesWritten = 0;
  std::int64_t bytesRead = 0;
  double seconds = 0;
  std::optional<std::int64_t> writeCacheBytes;  // at most this much lost from a cache, where seen
  std::vector<ProbePlace> places;               // in the order first tested
};

struct ProbeFailure {
  enum class Stop { SizeUnknown, TooSmall, OutOfMemory, UndoNotSaved, Stopped };
  Stop stop = Stop::SizeUnknown;
  platform::SystemError error;
};

// Probes target, saving every block to undo before overwriting it (none: destructive). On a
// failure nothing more is written; what was written is in undo.
std::variant<ProbeReport, ProbeFailure> ProbeDevice(platform::OpenFile& target,
                                                    const ProbeSettings& settings,
                                                    UndoJournal* undo);

}  // namespace disktest
