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

// Blocks tested at once in each step of the bisection: each step splits the gap into five for
// one flush of the undo file and one of the device, where a halving would take 2.3 steps.
constexpr std::int64_t ProbeStepPlaces = 4;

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
    // Two batches, the upper half read once the lower one is on the device: a wrap seen through
    // a cache of the host (a loop device over a file) shows only in a read that is not cached.
    const auto half = std::lower_bound(spread.begin(), spread.end(), blocks / 2);
    if (!TestPlaces({spread.begin(), half}, false) || !TestPlaces({half, spread.end()}, false)) {
      return *failure_;
    }
    spread_.insert(spread.begin(), spread.end());
    blocks_ = blocks;
    if (!FloodAndReadBack()) return *failure_;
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

  // Saves the pieces with one flush of the undo file; false when the probe must stop.
  bool Save(std::span<const UndoPiece> pieces) {
    if (undo_ == nullptr) return true;
    if (const platform::Status saved = undo_->Save(pieces); !saved) {
      failure_ = ProbeFailure{ProbeFailure::Stop::UndoNotSaved, saved.Error()};
      return false;
    }
    return true;
  }

  // Tests the blocks as one batch: each read (a block that cannot be read is left alone), all
  // saved with one flush of the undo file, each written, one flush of the device (and a flood,
  // with pushOutCache), each read back. The probe's cost is in the flushes, not the blocks.
  bool TestPlaces(const std::vector<std::int64_t>& blocks, bool pushOutCache) {
    const std::int64_t block = settings_.blockBytes;
    const std::size_t first = report_.places.size();
    std::vector<UndoPiece> pieces;
    for (const std::int64_t at : blocks) {
      ProbePlace place;
      place.offset = at * block;
      place.length = block;
      std::vector<std::byte> before;
      if (!Read(place.offset, block, place.error)) {
        place.found = {ProbeFinding::Unreadable};
      } else {
        NoteAlias(place.offset, Buffer());
        before.assign(Buffer().begin(), Buffer().end());
      }
      Keep(std::move(place), std::move(before));
    }
    for (std::size_t index = first; index < report_.places.size(); ++index) {
      // A block that already holds one of this run's blocks was saved when that was written.
      if (!before_[index].empty() && !ProbeBlockOffset(before_[index], settings_.runId)) {
        pieces.push_back({report_.places[index].offset, before_[index]});
      }
    }
    if (!Save(pieces)) return false;
    std::int64_t batch = 0;
    for (std::size_t index = first; index < report_.places.size(); ++index) {
      ProbePlace& place = report_.places[index];
      if (before_[index].empty()) continue;
      FillProbeBlock(Buffer(), settings_.runId, place.offset);
      place.writtenBefore = report_.bytesWritten + batch;
      const auto started = Clock::now();
      const platform::Status written = target_.WriteAt(place.offset, Buffer());
      place.writeSeconds = SecondsSince(started);
      if (!written) {
        place.found = {ProbeFinding::WriteFailed};
        place.error = written.Error();
        continue;
      }
      place.written = true;
      batch += block;
    }
    if (const platform::Status flushed = target_.Flush(); !flushed) {
      for (std::size_t index = first; index < report_.places.size(); ++index) {
        ProbePlace& place = report_.places[index];
        if (!place.written) continue;
        place.written = false;
        place.found = {ProbeFinding::WriteFailed};
        place.error = flushed.Error();
      }
      return true;
    }
    report_.bytesWritten += batch;
    if (pushOutCache && !Flood()) return false;
    for (std::size_t index = first; index < report_.places.size(); ++index) {
      ReadBack(index);
      ProbePlace& place = report_.places[index];
      place.goodRightAfterWrite = place.written && place.found.finding == ProbeFinding::Good;
    }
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

  // Where the spread read back an edge at once (good places, then only bad ones above them), the
  // flood is ProbeFloodBytes of blocks spread between the two, tested as places: the bisection's
  // first step. Elsewhere, or behind a cache that could give back the flood's own blocks, the
  // flood is written low on the device. Then every place is read back.
  bool FloodAndReadBack() {
    const std::int64_t count = std::max<std::int64_t>(1, ProbeFloodBytes / settings_.blockBytes);
    const std::optional<Bracket> edge = alias_ ? std::nullopt : EdgeBracket();
    const std::vector<std::int64_t> points =
        edge ? PointsBetween(edge->good, edge->bad, count) : std::vector<std::int64_t>{};
    const std::size_t spread = report_.places.size();
    if (static_cast<std::int64_t>(points.size()) == count) {
      if (!TestPlaces(points, false)) return false;
    } else if (!Flood()) {
      return false;
    }
    for (std::size_t index = 0; index < spread; ++index) ReadBack(index);
    EstimateCache();
    if (report_.places.size() == spread || !report_.writeCacheBytes) return true;
    // The flood's last blocks may still be in the cache that lost the spread's.
    if (!Flood()) return false;
    for (std::size_t index = spread; index < report_.places.size(); ++index) ReadBack(index);
    return true;
  }

  // Writes ProbeFloodBytes low on the device, a chunk at a time, stepping over the spread, all
  // saved first with one flush of the undo file, and flushes.
  bool Flood() {
    const std::int64_t block = settings_.blockBytes;
    const std::int64_t count = std::max<std::int64_t>(1, ProbeFloodBytes / block);
    const std::int64_t chunk =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(second_.Size()) / block);
    const std::int64_t first = FloodStart(count, blocks_);
    if (first < 0) return true;
    // A chunk whose every block already holds one of this run's blocks (a flood again) was saved
    // the first time.
    struct FloodChunk {
      std::int64_t at = 0;
      std::vector<std::byte> before;
      bool ours = false;
    };
    std::vector<FloodChunk> saved;
    for (std::int64_t at = first; at < first + count; at += chunk) {
      const std::int64_t length = std::min(chunk, first + count - at);
      bool stepOver = false;
      for (std::int64_t b = at; b < at + length; ++b) stepOver = stepOver || spread_.count(b) > 0;
      platform::SystemError error;
      if (stepOver || !Read(at * block, length * block, error)) continue;
      const std::span<const std::byte> read = Buffer(length * block);
      bool ours = true;
      for (std::int64_t b = 0; b < length; ++b) {
        const auto one = read.subspan(static_cast<std::size_t>(b * block),
                                      static_cast<std::size_t>(block));
        NoteAlias((at + b) * block, one);
        ours = ours && ProbeBlockOffset(one, settings_.runId).has_value();
      }
      saved.push_back({at, std::vector<std::byte>(read.begin(), read.end()), ours});
    }
    std::vector<UndoPiece> pieces;
    for (const FloodChunk& chunk : saved) {
      if (!chunk.ours) pieces.push_back({chunk.at * block, chunk.before});
    }
    if (!Save(pieces)) return false;
    for (const FloodChunk& chunk : saved) {
      const std::int64_t at = chunk.at;
      const std::int64_t length = static_cast<std::int64_t>(chunk.before.size()) / block;
      const std::span<std::byte> flood(second_.Data(), chunk.before.size());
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

  // The highest good place below the lowest bad one, in blocks, where no good place lies above
  // a bad one: where the data beyond some edge is dropped.
  struct Bracket {
    std::int64_t good = 0;
    std::int64_t bad = 0;
  };
  std::optional<Bracket> EdgeBracket() const {
    const std::int64_t block = settings_.blockBytes;
    std::optional<std::int64_t> lowestBad;
    for (const ProbePlace& place : report_.places) {
      if (Bad(place) && (!lowestBad || place.offset < *lowestBad)) lowestBad = place.offset;
    }
    if (!lowestBad) return std::nullopt;
    std::int64_t good = -1;
    for (const ProbePlace& place : report_.places) {
      if (Bad(place)) continue;
      if (place.offset > *lowestBad) return std::nullopt;
      good = std::max(good, place.offset / block);
    }
    if (good < 0) return std::nullopt;
    return Bracket{good, *lowestBad / block};
  }

  static bool Bad(const ProbePlace& place) { return place.found.finding != ProbeFinding::Good; }

  bool FindEdge() {
    if (alias_) {
      report_.kind = ProbeKind::Wraps;
      report_.usableBytes = WrapPeriod(*alias_);
      return true;
    }
    report_.usableBytes = report_.announcedBytes;
    if (std::none_of(report_.places.begin(), report_.places.end(), Bad)) return true;
    const std::optional<Bracket> edge = EdgeBracket();
    if (!edge) {
      report_.kind = ProbeKind::Damaged;
      const bool anyGood = std::any_of(report_.places.begin(), report_.places.end(),
                                       [](const ProbePlace& place) { return !Bad(place); });
      if (!anyGood) report_.usableBytes = 0;
      return true;
    }
    report_.kind = ProbeKind::Drops;
    // A cache that gave back what it then lost would pass every step: each pushes it out.
    const bool cacheSeen = report_.writeCacheBytes.has_value();
    std::int64_t low = edge->good;
    std::int64_t high = edge->bad;
    while (high - low > 1) {
      const std::vector<std::int64_t> points = PointsBetween(low, high, ProbeStepPlaces);
      const std::size_t first = report_.places.size();
      if (!TestPlaces(points, cacheSeen)) return false;
      // The lowest point that lost its block is the new top; the one below it the new bottom.
      for (std::size_t index = first; index < report_.places.size(); ++index) {
        const std::int64_t at = report_.places[index].offset / settings_.blockBytes;
        if (!report_.places[index].goodRightAfterWrite) {
          high = at;
          break;
        }
        low = at;
      }
    }
    report_.usableBytes = high * settings_.blockBytes;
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
