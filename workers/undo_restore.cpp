#include "workers/undo_restore.h"

#include <algorithm>
#include <span>
#include <unordered_set>
#include <vector>

#include "core/aligned_block.h"
#include "workers/queued_transfers.h"

namespace disktest {

namespace {

std::optional<UndoRestoreFailure> PutBack(platform::OpenFile& target, const UndoBlock& block,
                                          bool throughCache) {
  using Step = UndoRestoreFailure::Step;
  const std::span<const std::byte> saved(block.data.Data(), block.data.Size());
  if (const platform::Status written = target.WriteAt(block.offset, saved); !written) {
    return UndoRestoreFailure{Step::Write, block.offset, written.Error()};
  }
  if (const platform::Status flushed = target.Flush(); !flushed) {
    return UndoRestoreFailure{Step::Flush, block.offset, flushed.Error()};
  }
  if (throughCache) static_cast<void>(target.DropCachedPages());
  AlignedBlock back = AlignedBlock::Allocate(saved.size());
  if (!back) {
    return UndoRestoreFailure{Step::Read, block.offset, {platform::ErrorKind::OutOfMemory, 0}};
  }
  const std::span<std::byte> into(back.Data(), back.Size());
  const auto read = target.ReadAt(block.offset, into);
  if (!read) return UndoRestoreFailure{Step::Read, block.offset, read.Error().error};
  if (*read != saved.size() || !std::equal(saved.begin(), saved.end(), into.begin())) {
    return UndoRestoreFailure{Step::Compare, block.offset, {}};
  }
  return std::nullopt;
}

// Put-back transfers in flight at once, and the most memory their buffers take.
constexpr std::size_t PutBackDepth = 16;
constexpr std::size_t PutBackBufferBytes = 4 << 20;

// Every block written back, several at once, with one flush, then each offset read back
// against what went there last (its first record): true when every one holds it. Blocks that
// overlap (two offsets on one block of a wrapping device) saved holding different bytes may
// then read otherwise, and go back one by one, last saved first, instead.
bool PutBackAtOnce(platform::OpenFile& target, const UndoContents& contents, bool throughCache) {
  std::size_t largest = 1;
  for (const UndoBlock& block : contents.blocks) largest = std::max(largest, block.data.Size());
  QueuedTransfers transfers(target, largest,
                            std::clamp<std::size_t>(PutBackBufferBytes / largest, 1, PutBackDepth));
  std::vector<Transfer> writes;
  for (auto last = contents.blocks.rbegin(); last != contents.blocks.rend(); ++last) {
    writes.emplace_back(last->offset, std::span(last->data.Data(), last->data.Size()));
  }
  transfers.Write(writes);
  if (!std::all_of(writes.begin(), writes.end(), [](const Transfer& t) { return t.Whole(); })) {
    return false;
  }
  if (!target.Flush()) return false;
  if (throughCache) static_cast<void>(target.DropCachedPages());
  std::unordered_set<std::int64_t> checked;
  std::vector<const UndoBlock*> firsts;
  for (const UndoBlock& block : contents.blocks) {
    if (checked.insert(block.offset).second) firsts.push_back(&block);
  }
  // Read back a few MiB at a time: an undo file can hold more than memory has to spare twice.
  for (std::size_t from = 0; from < firsts.size();) {
    std::vector<std::vector<std::byte>> back;
    std::vector<Transfer> reads;
    std::size_t bytes = 0;
    back.reserve(firsts.size() - from);
    for (std::size_t i = from; i < firsts.size(); ++i) {
      if (!reads.empty() && bytes + firsts[i]->data.Size() > PutBackBufferBytes) break;
      bytes += firsts[i]->data.Size();
      back.emplace_back(firsts[i]->data.Size());
      reads.emplace_back(firsts[i]->offset, back.back());
    }
    transfers.Read(reads);
    for (std::size_t i = 0; i < reads.size(); ++i) {
      const UndoBlock& saved = *firsts[from + i];
      if (!reads[i].Whole() ||
          !std::equal(back[i].begin(), back[i].end(), saved.data.Data())) {
        return false;
      }
    }
    from += reads.size();
  }
  return true;
}

}  // namespace

std::optional<UndoRestoreFailure> RestoreUndo(platform::OpenFile& target,
                                              const UndoContents& contents, bool throughCache) {
  if (PutBackAtOnce(target, contents, throughCache)) return std::nullopt;
  // A block that will not go back (a write error where the probe's own write failed too) does
  // not keep the others from going back.
  std::optional<UndoRestoreFailure> first;
  for (auto block = contents.blocks.rbegin(); block != contents.blocks.rend(); ++block) {
    auto failure = PutBack(target, *block, throughCache);
    if (failure && !first) first = failure;
  }
  return first;
}

}  // namespace disktest
