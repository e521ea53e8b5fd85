#include "workers/probe.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <unordered_set>

#include "core/aligned_block.h"
#include "workers/probe_places.h"

namespace disktest {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Two offsets whose blocks one read showed to be one.
struct Alias {
  std::int64_t low = 0;
  std::int64_t high = 0;
};

class Prober {
 public:
  Prober(platform::OpenFile& target, const ProbeSettings& settings, UndoJournal* undo,
         AlignedBlock buffer, AlignedBlock second)
      : target_(target),
        settings_(settings),
        undo_(undo),
        buffer_(std::move(buffer)),
        second_(std::move(second)) {}

  std::variant<ProbeReport, ProbeFailure> Run(std::int64_t announced) {
    const auto start = Clock::now();
    const std::int64_t block = settings_.blockBytes;
    const std::int64_t blocks = announced / block;
    report_.announcedBytes = announced;
    report_.blockBytes = block;
    const std::vector<std::int64_t> spread = SpreadBlocks(blocks);
    for (const std::int64_t place : spread) {
      if (!TestPlace(place * block)) return *failure_;
    }
    spread_.insert(spread.begin(), spread.end());
    blocks_ = blocks;
    if (!Flood()) return *failure_;
    for (std::size_t index = 0; index < report_.places.size(); ++index) ReadBack(index);
    EstimateCache();
    if (!FindEdge()) return *failure_;
    report_.seconds = SecondsSince(start);
    return std::move(report_);
  }

 private:
  std::span<std::byte> Buffer(std::int64_t length = 0) {
    return {buffer_.Data(), static_cast<std::size_t>(length > 0 ? length : settings_.blockBytes)};
  }

  void NoteAlias(std::int64_t offset, std::span<const std::byte> read) {
    if (alias_) return;
    const auto writtenFor = ProbeBlockOffset(read, settings_.runId);
    if (writtenFor && *writtenFor != offset) {
      alias_ = Alias{std::min(offset, *writtenFor), std::max(offset, *writtenFor)};
    }
  }

  // Reads length bytes at offset into the buffer; false where the read failed or came short.
  bool Read(std::int64_t offset, std::int64_t length, platform::SystemError& error) {
    if (settings_.throughCache) static_cast<void>(target_.DropCachedPages());
    const auto read = target_.ReadAt(offset, Buffer(length));
    if (!read) {
      error = read.Error().error;
      return false;
    }
    report_.bytesRead += static_cast<std::int64_t>(*read);
    if (*read != static_cast<std::size_t>(length)) {
      error = {platform::ErrorKind::EndOfFile, 0};
      return false;
    }
    return true;
  }

  bool Save(std::int64_t offset, std::span<const std::byte> bytes) {
    if (undo_ == nullptr) return true;
    if (const platform::Status saved = undo_->Save(offset, bytes); !saved) {
      failure_ = ProbeFailure{ProbeFailure::Stop::UndoNotSaved, saved.Error()};
      return false;
    }
    return true;
  }

  // Saves, writes, flushes and reads back the block at offset (after a flood, with
  // pushOutCache); false when the probe must stop.
  bool TestPlace(std::int64_t offset, bool pushOutCache = false) {
    const std::int64_t block = settings_.blockBytes;
    ProbePlace place;
    place.offset = offset;
    place.length = block;
    std::vector<std::byte> before;
    if (!Read(offset, block, place.error)) {
      place.found = {ProbeFinding::Unreadable};
      Keep(std::move(place), std::move(before));
      return true;
    }
    NoteAlias(offset, Buffer());
    before.assign(Buffer().begin(), Buffer().end());
    if (!Save(offset, before)) return false;
    FillProbeBlock(Buffer(), settings_.runId, offset);
    place.writtenBefore = report_.bytesWritten;
    const auto start = Clock::now();
    platform::Status written = target_.WriteAt(offset, Buffer());
    if (written) written = target_.Flush();
    place.writeSeconds = SecondsSince(start);
    if (!written) {
      place.found = {ProbeFinding::WriteFailed};
      place.error = written.Error();
      Keep(std::move(place), std::move(before));
      return true;
    }
    report_.bytesWritten += block;
    place.written = true;
    Keep(std::move(place), std::move(before));
    if (pushOutCache && !Flood()) return false;
    ReadBack(report_.places.size() - 1);
    report_.places.back().goodRightAfterWrite =
        report_.places.back().found.finding == ProbeFinding::Good;
    return true;
  }

  void Keep(ProbePlace place, std::vector<std::byte> before) {
    report_.places.push_back(std::move(place));
    before_.push_back(std::move(before));
  }

  void ReadBack(std::size_t index) {
    ProbePlace& place = report_.places[index];
    if (!place.written) return;
    const auto start = Clock::now();
    const bool read = Read(place.offset, place.length, place.error);
    place.readSeconds = SecondsSince(start);
    if (!read) {
      place.found = {ProbeFinding::Unreadable};
      return;
    }
    const std::span<const std::byte> bytes = Buffer(place.length);
    NoteAlias(place.offset, bytes);
    place.found = CheckProbeBlock(bytes, settings_.runId, place.offset,
                                  std::span<const std::byte>(before_[index]));
    std::memcpy(place.firstBytes.data(), bytes.data(), ProbeShownBytes);
  }

  // Writes ProbeFloodBytes low on the device, a chunk at a time, stepping over the spread, and
  // flushes.
  bool Flood() {
    const std::int64_t block = settings_.blockBytes;
    const std::int64_t count = std::max<std::int64_t>(1, ProbeFloodBytes / block);
    const std::int64_t chunk =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(second_.Size()) / block);
    const std::int64_t first = FloodStart(count, blocks_);
    if (first < 0) return true;
    for (std::int64_t at = first; at < first + count; at += chunk) {
      const std::int64_t length = std::min(chunk, first + count - at);
      bool stepOver = false;
      for (std::int64_t b = at; b < at + length; ++b) stepOver = stepOver || spread_.count(b) > 0;
      platform::SystemError error;
      if (stepOver || !Read(at * block, length * block, error)) continue;
      const std::span<const std::byte> saved = Buffer(length * block);
      for (std::int64_t b = 0; b < length; ++b) {
        NoteAlias((at + b) * block, saved.subspan(static_cast<std::size_t>(b * block),
                                                  static_cast<std::size_t>(block)));
      }
      if (!Save(at * block, saved)) return false;
      const std::span<std::byte> flood(second_.Data(), static_cast<std::size_t>(length * block));
      for (std::int64_t b = 0; b < length; ++b) {
        FillProbeBlock(flood.subspan(static_cast<std::size_t>(b * block),
                                     static_cast<std::size_t>(block)),
                       settings_.runId, (at + b) * block);
      }
      if (target_.WriteAt(at * block, flood)) report_.bytesWritten += length * block;
    }
    static_cast<void>(target_.Flush());
    return true;
  }

  bool FindEdge() {
    const std::int64_t block = settings_.blockBytes;
    if (alias_) {
      report_.kind = ProbeKind::Wraps;
      report_.usableBytes = WrapPeriod(*alias_);
      return true;
    }
    const auto bad = [](const ProbePlace& place) {
      return place.found.finding != ProbeFinding::Good;
    };
    std::optional<std::int64_t> lowestBad;
    for (const ProbePlace& place : report_.places) {
      if (bad(place) && (!lowestBad || place.offset < *lowestBad)) lowestBad = place.offset;
    }
    report_.usableBytes = report_.announcedBytes;
    if (!lowestBad) return true;
    const bool goodAbove = std::any_of(report_.places.begin(), report_.places.end(),
                                       [&](const ProbePlace& place) {
                                         return !bad(place) && place.offset > *lowestBad;
                                       });
    std::int64_t low = -1;
    for (const ProbePlace& place : report_.places) {
      if (!bad(place) && place.offset < *lowestBad) low = std::max(low, place.offset / block);
    }
    if (goodAbove || low < 0) {
      report_.kind = ProbeKind::Damaged;
      if (low < 0 && !goodAbove) report_.usableBytes = 0;
      return true;
    }
    report_.kind = ProbeKind::Drops;
    // A cache that gave back what it then lost would pass every step: each pushes it out.
    const bool cacheSeen = report_.writeCacheBytes.has_value();
    std::int64_t high = *lowestBad / block;
    while (high - low > 1) {
      const std::int64_t middle = low + (high - low) / 2;
      if (!TestPlace(middle * block, cacheSeen)) return false;
      if (report_.places.back().goodRightAfterWrite) {
        low = middle;
      } else {
        high = middle;
      }
    }
    report_.usableBytes = high * block;
    return true;
  }

  // The smallest distance at which the device reads the same block again: its real size.
  std::int64_t WrapPeriod(const Alias& alias) {
    const std::int64_t block = settings_.blockBytes;
    const std::int64_t distance = (alias.high - alias.low) / block;
    platform::SystemError error;
    if (distance <= 0 || !Read(alias.low, block, error)) return alias.high - alias.low;
    const std::vector<std::byte> base(Buffer().begin(), Buffer().end());
    for (const std::int64_t divisor : Divisors(distance)) {
      const std::int64_t offset = alias.low + divisor * block;
      if (offset + block > report_.announcedBytes || !Read(offset, block, error)) continue;
      if (std::equal(base.begin(), base.end(), Buffer().begin())) return divisor * block;
    }
    return alias.high - alias.low;
  }

  void EstimateCache() {
    for (const ProbePlace& place : report_.places) {
      if (!place.goodRightAfterWrite || place.found.finding == ProbeFinding::Good ||
          place.found.finding == ProbeFinding::Moved) {
        continue;
      }
      const std::int64_t after = report_.bytesWritten - place.writtenBefore - place.length;
      if (!report_.writeCacheBytes || after < *report_.writeCacheBytes) {
        report_.writeCacheBytes = after;
      }
    }
  }

  platform::OpenFile& target_;
  const ProbeSettings& settings_;
  UndoJournal* undo_;
  AlignedBlock buffer_;
  AlignedBlock second_;
  ProbeReport report_;
  std::unordered_set<std::int64_t> spread_;     // the blocks of the first pass
  std::int64_t blocks_ = 0;
  std::vector<std::vector<std::byte>> before_;  // each place's contents before the probe
  std::optional<Alias> alias_;
  std::optional<ProbeFailure> failure_;
};

// Blocks written to the flood at once.
constexpr std::int64_t FloodChunkBytes = 64 << 10;

}  // namespace

std::variant<ProbeReport, ProbeFailure> ProbeDevice(platform::OpenFile& target,
                                                    const ProbeSettings& settings,
                                                    UndoJournal* undo) {
  const auto size = target.Size();
  if (!size) return ProbeFailure{ProbeFailure::Stop::SizeUnknown, size.Error()};
  if (*size / settings.blockBytes < 2) return ProbeFailure{ProbeFailure::Stop::TooSmall, {}};
  const auto chunk = static_cast<std::size_t>(std::max(FloodChunkBytes, settings.blockBytes));
  AlignedBlock buffer = AlignedBlock::Allocate(chunk);
  AlignedBlock second = AlignedBlock::Allocate(chunk);
  if (!buffer || !second) {
    return ProbeFailure{ProbeFailure::Stop::OutOfMemory, {platform::ErrorKind::OutOfMemory, 0}};
  }
  Prober prober(target, settings, undo, std::move(buffer), std::move(second));
  return prober.Run(*size);
}

}  // namespace disktest
