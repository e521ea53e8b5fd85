#include "workers/undo_restore.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "core/aligned_block.h"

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

// Every block written back, last saved first, with one flush, then each offset read back
// against what went there last (its first record): true when every one holds it. Two offsets
// on one block of a wrapping device that were saved holding different bytes read otherwise,
// and go back one by one instead.
bool PutBackAtOnce(platform::OpenFile& target, const UndoContents& contents, bool throughCache) {
  for (auto last = contents.blocks.rbegin(); last != contents.blocks.rend(); ++last) {
    if (!target.WriteAt(last->offset, {last->data.Data(), last->data.Size()})) return false;
  }
  if (!target.Flush()) return false;
  if (throughCache) static_cast<void>(target.DropCachedPages());
  std::unordered_set<std::int64_t> checked;
  AlignedBlock back;
  for (const UndoBlock& block : contents.blocks) {
    if (!checked.insert(block.offset).second) continue;
    if (back.Size() < block.data.Size()) back = AlignedBlock::Allocate(block.data.Size());
    if (!back) return false;
    const std::span<std::byte> into(back.Data(), block.data.Size());
    const auto read = target.ReadAt(block.offset, into);
    const std::span<const std::byte> saved(block.data.Data(), block.data.Size());
    if (!read || *read != saved.size() || !std::equal(saved.begin(), saved.end(), into.begin())) {
      return false;
    }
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
