#include "workers/probe.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <unordered_set>

#include "core/aligned_block.h"
#include "workers/probe_places.h"
#include "workers/queued_transfers.h"

namespace disktest {
namespace {

using Clock = std::chrono::steady_clock;

// The probe's time goes to its transfers (a few hundred of them) and to the flushes of the undo
// file (one for each batch, about twenty transfers' worth): these are chosen for the least of
// both, keeping the bytes written on a dropping fake below f3probe's.
// The flood between the spread's edge: runs of this many blocks, each one transfer, that split
// the gap in nine.
constexpr std::int64_t FloodRunBlocks = 8;
// Blocks tested at once in each step of the bisection: each step splits the gap in four for one
// flush of the undo file, where halving would take two steps.
constexpr std::int64_t ProbeStepPlaces = 3;
// Behind a write cache each step floods it out again, which costs far more than a few blocks:
// more places a step, fewer steps.
constexpr std::int64_t ProbeCachedStepPlaces = 31;
// Transfers of a batch in flight at once: each is a round trip to the device (through a USB
// bridge or a loop device's file system) that need not wait for the one before it.
constexpr std::size_t ProbeQueueDepth = 16;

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
         AlignedBlock buffer)
      : target_(target),
        settings_(settings),
        undo_(undo),
        buffer_(std::move(buffer)),
        transfers_(target, buffer_.Size(), ProbeQueueDepth) {}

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

  // Saves the pieces with one flush of the undo file; false when the probe must stop (or was
  // asked to: every batch passes here before it is written).
  bool Save(std::span<const UndoPiece> pieces) {
    if (settings_.stopAsked && settings_.stopAsked()) {
      failure_ = ProbeFailure{ProbeFailure::Stop::Stopped, {}};
      return false;
    }
    if (undo_ == nullptr) return true;
    if (const platform::Status saved = undo_->Save(pieces); !saved) {
      failure_ = ProbeFailure{ProbeFailure::Stop::UndoNotSaved, saved.Error()};
      return false;
    }
    return true;
  }

  // Places of a batch that follow each other on the device: read, saved and written as one
  // transfer of up to a chunk.
  struct BlockRun {
    std::size_t first = 0;  // its first place
    std::size_t count = 0;
  };

  // The runs of the places from first to end.
  std::vector<BlockRun> RunsOf(std::size_t first, std::size_t end) const {
    const auto most = buffer_.Size() / static_cast<std::size_t>(settings_.blockBytes);
    std::vector<BlockRun> runs;
    for (std::size_t index = first; index < end; ++index) {
      if (!runs.empty()) {
        BlockRun& last = runs.back();
        const ProbePlace& previous = report_.places[last.first + last.count - 1];
        if (last.count < most &&
            report_.places[index].offset == previous.offset + previous.length) {
          ++last.count;
          continue;
        }
      }
      runs.push_back({index, 1});
    }
    return runs;
  }

  std::int64_t BytesOf(const BlockRun& run) const {
    return static_cast<std::int64_t>(run.count) * settings_.blockBytes;
  }

  std::span<const std::byte> BlockOf(std::span<const std::byte> run, std::size_t index) const {
    const auto block = static_cast<std::size_t>(settings_.blockBytes);
    return run.subspan(index * block, block);
  }

  // Makes the reads, several at once (dropping the cache first where the target is read
  // through it).
  void ReadQueued(std::span<Transfer> reads) {
    if (settings_.throughCache) static_cast<void>(target_.DropCachedPages());
    transfers_.Read(reads);
    for (const Transfer& read : reads) {
      if (read.error.kind == platform::ErrorKind::None) {
        report_.bytesRead += static_cast<std::int64_t>(read.moved);
      }
    }
  }

  static platform::SystemError ErrorOf(const Transfer& transfer) {
    if (transfer.error.kind != platform::ErrorKind::None) return transfer.error;
    return {platform::ErrorKind::EndOfFile, 0};
  }

  // One transfer for each run, into or from bytes.
  std::vector<Transfer> TransfersOf(const std::vector<BlockRun>& runs,
                                    std::vector<std::vector<std::byte>>& bytes) const {
    bytes.resize(runs.size());
    std::vector<Transfer> transfers;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      bytes[i].resize(static_cast<std::size_t>(BytesOf(runs[i])));
      transfers.emplace_back(report_.places[runs[i].first].offset, bytes[i]);
    }
    return transfers;
  }

  static std::vector<BlockRun> BlocksOf(const BlockRun& run) {
    std::vector<BlockRun> blocks;
    for (std::size_t i = 0; i < run.count; ++i) blocks.push_back({run.first + i, 1});
    return blocks;
  }

  // Reads what stands in the runs' places before they are overwritten; the runs read whole. A
  // run that did not is read again block by block, and a block alone that did not is unreadable.
  std::vector<BlockRun> ReadBefore(const std::vector<BlockRun>& runs) {
    std::vector<std::vector<std::byte>> bytes;
    std::vector<Transfer> reads = TransfersOf(runs, bytes);
    ReadQueued(reads);
    std::vector<BlockRun> read;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const BlockRun& run = runs[r];
      if (!reads[r].Whole()) {
        if (run.count > 1) {
          for (const BlockRun& block : ReadBefore(BlocksOf(run))) read.push_back(block);
          continue;
        }
        ProbePlace& place = report_.places[run.first];
        place.found = {ProbeFinding::Unreadable};
        place.error = ErrorOf(reads[r]);
        continue;
      }
      for (std::size_t i = 0; i < run.count; ++i) {
        const std::span<const std::byte> block = BlockOf(bytes[r], i);
        NoteAlias(report_.places[run.first + i].offset, block);
        before_[run.first + i].assign(block.begin(), block.end());
      }
      read.push_back(run);
    }
    return read;
  }

  // Writes the runs' probe blocks, several at once; a run that fails is written again block by
  // block.
  void WriteRuns(const std::vector<BlockRun>& runs, std::int64_t& batch) {
    const std::int64_t block = settings_.blockBytes;
    std::vector<std::vector<std::byte>> bytes;
    std::vector<Transfer> writes = TransfersOf(runs, bytes);
    // Each piece of a probe block carries its own offset: a run is filled as one.
    for (const Transfer& write : writes) FillProbeBlock(write.bytes, settings_.runId, write.offset);
    transfers_.Write(writes);
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const BlockRun& run = runs[r];
      if (!writes[r].Whole() && run.count > 1) {
        WriteRuns(BlocksOf(run), batch);
        continue;
      }
      const double seconds = writes[r].seconds / static_cast<double>(run.count);
      for (std::size_t i = 0; i < run.count; ++i) {
        ProbePlace& place = report_.places[run.first + i];
        place.writeSeconds = seconds;
        place.writtenBefore = report_.bytesWritten + batch;
        if (!writes[r].Whole()) {
          place.found = {ProbeFinding::WriteFailed};
          place.error = ErrorOf(writes[r]);
          continue;
        }
        place.written = true;
        batch += block;
      }
    }
  }

  // Tests the blocks (ascending) as one batch: each run of them read (a block that cannot be read
  // is left alone), all saved with one flush of the undo file, each run written, one flush of the
  // device (and a flood, with pushOutCache), each run read back. The probe's cost is in the
  // transfers and flushes, not in the bytes.
  bool TestPlaces(const std::vector<std::int64_t>& blocks, bool pushOutCache) {
    const std::int64_t block = settings_.blockBytes;
    const std::size_t first = report_.places.size();
    for (const std::int64_t at : blocks) {
      ProbePlace place;
      place.offset = at * block;
      place.length = block;
      Keep(std::move(place), {});
    }
    const std::vector<BlockRun> runs = ReadBefore(RunsOf(first, report_.places.size()));
    std::vector<std::vector<std::byte>> saved;
    for (const BlockRun& run : runs) {
      // A block that already holds one of this run's blocks was saved when that was written.
      bool ours = true;
      std::vector<std::byte> bytes;
      for (std::size_t index = run.first; index < run.first + run.count; ++index) {
        ours = ours && ProbeBlockOffset(before_[index], settings_.runId).has_value();
        bytes.insert(bytes.end(), before_[index].begin(), before_[index].end());
      }
      saved.push_back(ours ? std::vector<std::byte>{} : std::move(bytes));
    }
    std::vector<UndoPiece> pieces;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (!saved[i].empty()) pieces.push_back({report_.places[runs[i].first].offset, saved[i]});
    }
    if (!Save(pieces)) return false;
    std::int64_t batch = 0;
    WriteRuns(runs, batch);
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
    ReadBack(first, report_.places.size());
    for (std::size_t index = first; index < report_.places.size(); ++index) {
      ProbePlace& place = report_.places[index];
      place.goodRightAfterWrite = place.written && place.found.finding == ProbeFinding::Good;
    }
    return true;
  }

  void Keep(ProbePlace place, std::vector<std::byte> before) {
    report_.places.push_back(std::move(place));
    before_.push_back(std::move(before));
  }

  // Reads the written places from first to end back: a run of them as one transfer, any other
  // written place alone.
  void ReadBack(std::size_t first, std::size_t end) {
    std::vector<BlockRun> runs;
    for (const BlockRun& run : RunsOf(first, end)) {
      const bool whole = std::all_of(
          report_.places.begin() + static_cast<std::ptrdiff_t>(run.first),
          report_.places.begin() + static_cast<std::ptrdiff_t>(run.first + run.count),
          [](const ProbePlace& place) { return place.written; });
      if (whole) {
        runs.push_back(run);
        continue;
      }
      for (const BlockRun& block : BlocksOf(run)) {
        if (report_.places[block.first].written) runs.push_back(block);
      }
    }
    ReadBackRuns(runs);
  }

  // Reads the runs back, several at once; a run that did not read whole is read again block by
  // block, and a block alone that did not is unreadable.
  void ReadBackRuns(const std::vector<BlockRun>& runs) {
    std::vector<std::vector<std::byte>> bytes;
    std::vector<Transfer> reads = TransfersOf(runs, bytes);
    ReadQueued(reads);
    std::vector<BlockRun> again;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const BlockRun& run = runs[r];
      if (!reads[r].Whole() && run.count > 1) {
        const std::vector<BlockRun> blocks = BlocksOf(run);
        again.insert(again.end(), blocks.begin(), blocks.end());
        continue;
      }
      const double seconds = reads[r].seconds / static_cast<double>(run.count);
      for (std::size_t i = 0; i < run.count; ++i) {
        ProbePlace& place = report_.places[run.first + i];
        place.readSeconds = seconds;
        if (!reads[r].Whole()) {
          place.found = {ProbeFinding::Unreadable};
          place.error = ErrorOf(reads[r]);
          continue;
        }
        Check(run.first + i, BlockOf(bytes[r], i));
      }
    }
    if (!again.empty()) ReadBackRuns(again);
  }

  // What the place's block, read as bytes, holds.
  void Check(std::size_t index, std::span<const std::byte> bytes) {
    ProbePlace& place = report_.places[index];
    NoteAlias(place.offset, bytes);
    place.found = CheckProbeBlock(bytes, settings_.runId, place.offset,
                                  std::span<const std::byte>(before_[index]));
    std::memcpy(place.firstBytes.data(), bytes.data(), ProbeShownBytes);
  }

  // Where the spread read back an edge at once (good places, then only bad ones above them), the
  // flood is ProbeFloodBytes in runs of FloodRunBlocks spread between the two, tested as places:
  // the bisection's first step. Elsewhere the flood is written low on the device. Then every
  // place is read back; behind a cache that lost the spread's blocks, the flood's own places
  // again after one more flood.
  bool FloodAndReadBack() {
    const std::int64_t count = std::max<std::int64_t>(1, ProbeFloodBytes / settings_.blockBytes);
    const std::int64_t runs = std::max<std::int64_t>(1, count / FloodRunBlocks);
    const std::optional<Bracket> edge = alias_ ? std::nullopt : EdgeBracket();
    std::vector<std::int64_t> blocks;
    if (edge && edge->bad - edge->good > 2 * (runs + 1) * FloodRunBlocks) {
      for (const std::int64_t start :
           PointsBetween(edge->good, edge->bad - FloodRunBlocks + 1, runs)) {
        for (std::int64_t b = start; b < start + FloodRunBlocks; ++b) blocks.push_back(b);
      }
    }
    const std::size_t spread = report_.places.size();
    if (!blocks.empty()) {
      if (!TestPlaces(blocks, false)) return false;
    } else if (!Flood()) {
      return false;
    }
    ReadBack(0, spread);
    if (!FloodDeeper()) return false;
    EstimateCache();
    if (report_.writeCacheBytes) {
      // What pushed a block out once pushes it out again: each later flood writes that much.
      const std::int64_t block = settings_.blockBytes;
      floodBytes_ = std::max(floodBytes_, (*report_.writeCacheBytes + block - 1) / block * block);
    }
    if (report_.places.size() == spread || !report_.writeCacheBytes) return true;
    if (!Flood()) return false;
    ReadBack(spread, report_.places.size());
    return true;
  }

  // Where nothing read back bad, a cache larger than the flood may still hold every block: floods
  // that double, each followed by every place read back, until a place reads bad, a wrap shows,
  // or ProbeDeepFloodBytes were written.
  bool FloodDeeper() {
    std::int64_t written = 0;
    for (std::int64_t bytes = 2 * ProbeFloodBytes; written + bytes <= ProbeDeepFloodBytes;
         bytes *= 2) {
      if (alias_ || std::any_of(report_.places.begin(), report_.places.end(), Bad)) break;
      if (FloodStart(bytes / settings_.blockBytes, blocks_) < 0) break;
      if (!Flood(bytes)) return false;
      written += bytes;
      ReadBack(0, report_.places.size());
    }
    return true;
  }

  // Writes bytes (the flood's size so far when 0) low on the device, a chunk at a time,
  // stepping over the spread, all saved first with one flush of the undo file, and flushes.
  bool Flood(std::int64_t bytes = 0) {
    const std::int64_t block = settings_.blockBytes;
    const std::int64_t count = std::max<std::int64_t>(1, (bytes > 0 ? bytes : floodBytes_) / block);
    const std::int64_t chunk =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(buffer_.Size()) / block);
    const std::int64_t first = FloodStart(count, blocks_);
    if (first < 0) return true;
    // Each transfer's bytes stay where they are while the lists grow.
    std::vector<std::vector<std::byte>> before;
    std::vector<Transfer> reads;
    for (std::int64_t at = first; at < first + count; at += chunk) {
      const std::int64_t length = std::min(chunk, first + count - at);
      bool stepOver = false;
      for (std::int64_t b = at; b < at + length; ++b) stepOver = stepOver || spread_.count(b) > 0;
      if (stepOver) continue;
      before.emplace_back(static_cast<std::size_t>(length * block));
      reads.emplace_back(at * block, before.back());
    }
    ReadQueued(reads);
    // A chunk whose every block already holds one of this run's blocks (a flood again) was saved
    // the first time.
    std::vector<UndoPiece> pieces;
    for (const Transfer& read : reads) {
      if (!read.Whole()) continue;
      bool ours = true;
      for (std::size_t b = 0; b * static_cast<std::size_t>(block) < read.bytes.size(); ++b) {
        const auto one = std::span<const std::byte>(read.bytes).subspan(
            b * static_cast<std::size_t>(block), static_cast<std::size_t>(block));
        NoteAlias(read.offset + static_cast<std::int64_t>(b) * block, one);
        ours = ours && ProbeBlockOffset(one, settings_.runId).has_value();
      }
      if (!ours) pieces.push_back({read.offset, read.bytes});
    }
    if (!Save(pieces)) return false;
    // Saved: each chunk read takes its flood in place.
    std::vector<Transfer> writes;
    for (const Transfer& read : reads) {
      if (!read.Whole()) continue;
      FillProbeBlock(read.bytes, settings_.runId, read.offset);
      writes.emplace_back(read.offset, read.bytes);
    }
    transfers_.Write(writes);
    for (const Transfer& write : writes) {
      if (write.Whole()) report_.bytesWritten += static_cast<std::int64_t>(write.moved);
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
      const std::vector<std::int64_t> points =
          PointsBetween(low, high, cacheSeen ? ProbeCachedStepPlaces : ProbeStepPlaces);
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
  QueuedTransfers transfers_;
  ProbeReport report_;
  std::int64_t floodBytes_ = ProbeFloodBytes;   // each flood's size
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
  if (!buffer) {
    return ProbeFailure{ProbeFailure::Stop::OutOfMemory, {platform::ErrorKind::OutOfMemory, 0}};
  }
  Prober prober(target, settings, undo, std::move(buffer));
  return prober.Run(*size);
}

}  // namespace disktest
