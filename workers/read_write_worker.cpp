#include "workers/read_write_worker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/aligned_block.h"
#include "core/size_text.h"
#include "workers/block_pattern.h"
#include "workers/pattern_check.h"
#include "workers/pattern_place.h"

namespace disktest {
namespace {

constexpr const char* verifyCaption = "Disk Test";
constexpr const char* endCaption = "Disk Read Test";

// Whole blocks of one stretch at offset.
struct Stretch {
  std::int64_t offset = 0;
  std::int64_t blocks = 0;
};

// The blocks of a stretch that read before anything was written, from its first on, and the
// read of the block that did not, when one did not.
struct SavedBlocks {
  std::int64_t blocks = 0;
  std::optional<BlockRead> failed;
};

std::int64_t StretchBlocks(std::int64_t blockSize) {
  return std::max<std::int64_t>(1, ReadWriteStretchBytes / blockSize);
}

class StretchCheck {
 public:
  StretchCheck(RunContext& run, platform::OpenFile& device, DamageReport& report,
               std::int64_t deviceBytes)
      : run_(run),
        device_(device),
        report_(report),
        check_(run, device, report),
        deviceBytes_(deviceBytes),
        blockSize_(run.BlockSize()) {}

  // False (and told) when its buffers cannot be had.
  bool Allocate(std::int64_t stretchBlocks);
  // Checks the stretch's blocks from its first on; says how many it judged, 0 after a failure
  // that stops the test.
  std::int64_t Check(const Stretch& stretch);
  // Flushes the device once the last stretch is put back, so that its undo record may go.
  void Settle();

 private:
  std::span<std::byte> Bytes(AlignedBlock& buffer, std::int64_t blocks) const {
    return {buffer.Data(), static_cast<std::size_t>(blocks * blockSize_)};
  }
  SavedBlocks Save(const Stretch& stretch);
  void WritePattern(const Stretch& stretch);
  void JudgeReadBack(const Stretch& stretch);
  void Judge(std::int64_t offset, std::byte* block, const std::byte* before, const BlockRead& read,
             bool written);
  // Keeps the block judged last where the next stretch's reads cannot overwrite it.
  void KeepLast(const std::byte* block);
  bool PutBack(const Stretch& stretch);
  void NotPutBack(std::int64_t offset, const std::string& why,
                  const platform::SystemError& error = {});
  void DropCache();

  RunContext& run_;
  platform::OpenFile& device_;
  DamageReport& report_;
  PatternCheck check_;
  std::int64_t deviceBytes_;
  std::int64_t blockSize_;
  AlignedBlock saved_;
  // The stretch put back last while its put-back waits for the next flush of the device.
  std::optional<std::int64_t> unsettled_;
  AlignedBlock work_;
  // The block judged last before this stretch, whose bytes stand in where the stretch's first
  // read fills its block only in part.
  AlignedBlock last_;
  bool judgedAny_ = false;
};

bool StretchCheck::Allocate(std::int64_t stretchBlocks) {
  const auto bytes = static_cast<std::size_t>(stretchBlocks * blockSize_);
  saved_ = AlignedBlock::Allocate(bytes);
  work_ = AlignedBlock::Allocate(bytes);
  last_ = AlignedBlock::Allocate(static_cast<std::size_t>(blockSize_));
  if (saved_ && work_ && last_) return true;
  run_.TellSystemFailure(FailureKind::Measure, verifyCaption,
                         "Not enough memory for a stretch: nothing is verified.",
                         {platform::ErrorKind::OutOfMemory, 0});
  run_.Outcome().measureFailed = true;
  return false;
}

// Read whole where it can be; where that fails, block by block up to the first that fails.
SavedBlocks StretchCheck::Save(const Stretch& stretch) {
  const auto read = device_.ReadAt(stretch.offset, Bytes(saved_, stretch.blocks));
  if (read && static_cast<std::int64_t>(*read) == stretch.blocks * blockSize_) {
    return {stretch.blocks, std::nullopt};
  }
  for (std::int64_t i = 0; i < stretch.blocks; ++i) {
    std::byte* const block = saved_.Data() + i * blockSize_;
    BlockRead one = device_.ReadAt(stretch.offset + i * blockSize_,
                                   {block, static_cast<std::size_t>(blockSize_)});
    if (!one || static_cast<std::int64_t>(*one) != blockSize_) return {i, std::move(one)};
  }
  return {stretch.blocks, std::nullopt};
}

// Each block holds its own number's words, as the write puts them; a stretch that cannot be
// written at once is written block by block, so each failed block is told as the write tells it.
void StretchCheck::WritePattern(const Stretch& stretch) {
  const std::int64_t first = stretch.offset / blockSize_ + 1;
  const auto blockBytes = static_cast<std::size_t>(blockSize_);
  for (std::int64_t i = 0; i < stretch.blocks; ++i) {
    FillPattern(work_.Data() + i * blockSize_, blockBytes,
                static_cast<std::uint32_t>(first + i) * run_.ValueIncrement());
  }
  if (device_.WriteAt(stretch.offset, Bytes(work_, stretch.blocks))) return;
  for (std::int64_t i = 0; i < stretch.blocks; ++i) {
    const platform::Status written = device_.WriteAt(
        stretch.offset + i * blockSize_, {work_.Data() + i * blockSize_, blockBytes});
    if (!written) {
      run_.TellSystemFailure(FailureKind::Write, verifyCaption, "Write Error", written.Error());
      ++run_.Outcome().failedWrites;
    }
  }
}

void StretchCheck::DropCache() {
  if (run_.Open().unbuffered) return;
  if (device_.DropCachedPages() == platform::CachedPages::Kept) report_.SetMayHaveReadCache(true);
}

void StretchCheck::Judge(std::int64_t offset, std::byte* block, const std::byte* before,
                         const BlockRead& read, bool written) {
  check_.Judge(offset, block, before, read, written);
  run_.AddBytes(blockSize_);
  run_.ReportProgress();
}

void StretchCheck::KeepLast(const std::byte* block) {
  std::memcpy(last_.Data(), block, static_cast<std::size_t>(blockSize_));
  judgedAny_ = true;
}

// Read back whole where it can be; where that fails, block by block, as the verify reads. Each
// block's stand-in bytes are those of the block before it in the stretch, as judged.
void StretchCheck::JudgeReadBack(const Stretch& stretch) {
  const auto blockBytes = static_cast<std::size_t>(blockSize_);
  const auto read = device_.ReadAt(stretch.offset, Bytes(work_, stretch.blocks));
  const bool whole = read && static_cast<std::int64_t>(*read) == stretch.blocks * blockSize_;
  const std::byte* before = judgedAny_ ? last_.Data() : nullptr;
  for (std::int64_t i = 0; i < stretch.blocks; ++i) {
    std::byte* const block = work_.Data() + i * blockSize_;
    const std::int64_t offset = stretch.offset + i * blockSize_;
    Judge(offset, block, before,
          whole ? BlockRead(blockBytes) : device_.ReadAt(offset, {block, blockBytes}), true);
    before = block;
  }
  // The put-back is read back into the same buffer.
  KeepLast(before);
}

void StretchCheck::NotPutBack(std::int64_t offset, const std::string& why,
                              const platform::SystemError& error) {
  run_.TellSystemFailure(FailureKind::Write, verifyCaption,
                         "Restore Error at " + Grouped(offset) + ": " + why, error);
  run_.Outcome().notPutBackAt = offset;
}

// A block that took no pattern may take nothing back either: what counts is that the stretch
// reads back as it was saved.
bool StretchCheck::PutBack(const Stretch& stretch) {
  const auto blockBytes = static_cast<std::size_t>(blockSize_);
  const std::span<std::byte> saved = Bytes(saved_, stretch.blocks);
  if (!device_.WriteAt(stretch.offset, saved)) {
    for (std::int64_t i = 0; i < stretch.blocks; ++i) {
      static_cast<void>(device_.WriteAt(stretch.offset + i * blockSize_,
                                        {saved_.Data() + i * blockSize_, blockBytes}));
    }
  }
  // Unbuffered, the put-back is read back at once and made stable by the flush after the next
  // stretch's pattern, one flush a stretch; through the cache, pages not yet written back are
  // not dropped, so it is flushed first.
  unsettled_ = stretch.offset;
  if (!run_.Open().unbuffered) Settle();
  if (run_.Outcome().notPutBackAt) return false;
  DropCache();
  const std::span<std::byte> back = Bytes(work_, stretch.blocks);
  const auto read = device_.ReadAt(stretch.offset, back);
  if (!read || *read != back.size()) {
    NotPutBack(stretch.offset, "the stretch put back could not be read back",
               read ? platform::SystemError{} : read.Error().error);
    return false;
  }
  const auto differs = std::mismatch(saved.begin(), saved.end(), back.begin());
  if (differs.first != saved.end()) {
    NotPutBack(stretch.offset + (differs.first - saved.begin()),
               "the device holds other data than was put back");
    return false;
  }
  return true;
}

void StretchCheck::Settle() {
  if (!unsettled_) return;
  const std::int64_t offset = *std::exchange(unsettled_, std::nullopt);
  const platform::Status flushed = device_.Flush();
  // A stretch already found not back is told once.
  if (!flushed && !run_.Outcome().notPutBackAt) {
    NotPutBack(offset, "the stretch put back could not be flushed", flushed.Error());
  }
}

std::int64_t StretchCheck::Check(const Stretch& stretch) {
  const SavedBlocks saved = Save(stretch);
  if (saved.blocks > 0) {
    const Stretch readable{stretch.offset, saved.blocks};
    StretchUndo* const undo = run_.Undo();
    // An undo that drops what it kept takes the next stretch only once every put-back is stable.
    if (undo != nullptr && undo->StartsAfresh(saved.blocks * blockSize_)) {
      Settle();
      if (run_.Outcome().notPutBackAt) return 0;
    }
    const platform::Status kept =
        undo != nullptr ? undo->Keep(deviceBytes_, readable.offset, Bytes(saved_, saved.blocks))
                        : platform::Status(platform::SystemError{platform::ErrorKind::NotOpen, 0});
    if (!kept) {
      run_.TellSystemFailure(FailureKind::Write, verifyCaption,
                             "Undo File Error: nothing more is written", kept.Error());
      run_.Outcome().stretchNotSaved = true;
      return 0;
    }
    WritePattern(readable);
    // One flush for the pattern and the stretch put back before. One that fails leaves the
    // medium's answer to the read back, as after the write; and the stretch before may not be
    // back for good, which stops the check once this one is back.
    const std::optional<std::int64_t> before = std::exchange(unsettled_, std::nullopt);
    const platform::Status flushed = device_.Flush();
    if (!flushed) ++run_.Outcome().failedWrites;
    DropCache();
    JudgeReadBack(readable);
    if (!PutBack(readable)) return 0;
    if (!flushed && before) {
      NotPutBack(*before, "the stretch put back could not be flushed", flushed.Error());
      return 0;
    }
  }
  if (!saved.failed) return saved.blocks;
  // Never written: judged as the verify judges the read that failed.
  std::byte* const unread = saved_.Data() + saved.blocks * blockSize_;
  Judge(stretch.offset + saved.blocks * blockSize_, unread, judgedAny_ ? last_.Data() : nullptr,
        *saved.failed, false);
  KeepLast(unread);
  return saved.blocks + 1;
}

void CheckDevice(RunContext& run, platform::OpenFile& device, DamageReport& report) {
  const auto size =
      DeviceExtent(run, device, verifyCaption, "Size of the device unknown: nothing is verified.");
  if (!size) return;
  run.ShowTotalSize(*size);
  report.SetZerosOnly(run.ValueIncrement() == 0);
  const std::int64_t blockSize = run.BlockSize();
  report.SetWrittenBlocks(*size / blockSize);
  const std::int64_t stretchBlocks = StretchBlocks(blockSize);
  StretchCheck check(run, device, report, run.Outcome().volumeAtWrite->announcedBytes);
  if (!check.Allocate(stretchBlocks)) return;
  const std::int64_t end = *size / blockSize * blockSize;
  std::int64_t offset = 0;
  run.StartClock();
  while (offset < end && run.KeepRunning()) {
    const std::int64_t judged =
        check.Check({offset, std::min(stretchBlocks, (end - offset) / blockSize)});
    if (judged == 0) break;
    offset += judged * blockSize;
  }
  check.Settle();
  report.SetCheckedBytes(run.BytesMoved());
}

}  // namespace

void ReadWriteWorker(RunContext& run) {
  DamageReport& report = run.Outcome().damage.emplace(run.BlockSize());
  if (platform::File device = OpenPatternPlace(run, PatternUse::ReadWrite, nullptr)) {
    CheckDevice(run, *device, report);
    device.reset();
  }
  run.ReleaseBlock();
  run.Finish(VerifyDone);
  run.ShowBox(endCaption, "END !");
}

}  // namespace disktest
