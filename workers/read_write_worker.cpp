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
#include "workers/pattern_alias.h"
#include "workers/pattern_place.h"
#include "workers/slot_transfers.h"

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
  // that stops the test. The read back of its put-back may still be under way, and next, the
  // stretch after it where this one is judged whole, already read and saved.
  std::int64_t Check(const Stretch& stretch, std::optional<Stretch> next);
  // Finishes the read back of the last put-back and flushes the device, so that its undo record
  // may go.
  void Finish();

 private:
  // The transfers' buffers: the saved stretch and the one before it, taking turns, so the read
  // back of one put-back goes on while the next stretch is read; and that read back's.
  static constexpr std::size_t checkSlot = 2;

  std::span<std::byte> Bytes(AlignedBlock& buffer, std::int64_t blocks) const {
    return {buffer.Data(), static_cast<std::size_t>(blocks * blockSize_)};
  }
  std::size_t StretchBytes(const Stretch& stretch) const {
    return static_cast<std::size_t>(stretch.blocks * blockSize_);
  }
  AlignedBlock& Saved() { return saved_[current_]; }
  SavedBlocks Save(const Stretch& stretch, const BlockRead& read);
  void FillPattern(const Stretch& stretch);
  void WritePattern(const Stretch& stretch);
  // Reads the stretch's pattern back; whether it came whole.
  bool ReadBack(const Stretch& stretch);
  void JudgeReadBack(const Stretch& stretch, bool whole);
  void Judge(std::int64_t offset, std::byte* block, const std::byte* before, const BlockRead& read,
             bool written);
  // Keeps the block judged last where the next stretch's reads cannot overwrite it.
  void KeepLast(const std::byte* block);
  // Finishes the read of the stretch after this one, started while this one holds the pattern;
  // none where it did not come whole, or may have given this one's pattern back.
  std::optional<Stretch> ReadAhead(const Stretch& stretch, const Stretch& next);
  // Saves the stretch read ahead, where the undo takes it beside the one being put back: done,
  // none when it is saved in its turn, or why it could not be saved.
  std::optional<platform::Status> KeepAhead(const Stretch& ahead);
  // Writes the saved stretch back, judging its pattern and saving the stretch read ahead
  // meanwhile, and starts reading the put-back back.
  void PutBack(const Stretch& stretch, bool whole, const std::optional<Stretch>& ahead);
  // Waits for the read back of the last put-back and compares it; false when it is not back.
  bool CheckPutBack();
  // Writes the saved stretch back at once, as the check stops where the one before is not back.
  void TakeBack(const Stretch& stretch);
  void Settle();
  void NotPutBack(std::int64_t offset, const std::string& why,
                  const platform::SystemError& error = {});
  void DropCache();

  RunContext& run_;
  platform::OpenFile& device_;
  DamageReport& report_;
  PatternCheck check_;
  std::int64_t deviceBytes_;
  std::int64_t blockSize_;
  AlignedBlock saved_[2];
  std::size_t current_ = 0;
  AlignedBlock work_;
  AlignedBlock back_;
  // The block judged last before this stretch, whose bytes stand in where the stretch's first
  // read fills its block only in part.
  AlignedBlock last_;
  bool judgedAny_ = false;
  // The put-back whose read back is under way.
  std::optional<Stretch> checking_;
  // The stretch read ahead, in the saved buffer of the next turn, and whether it is saved.
  struct Ahead {
    Stretch stretch;
    std::optional<platform::Status> kept;
  };
  std::optional<Ahead> ahead_;
  // The stretch put back last while its put-back waits for the next flush of the device.
  std::optional<std::int64_t> unsettled_;
  // Last: it waits for what is in flight before the buffers go.
  std::optional<SlotTransfers> transfers_;
};

bool StretchCheck::Allocate(std::int64_t stretchBlocks) {
  const auto bytes = static_cast<std::size_t>(stretchBlocks * blockSize_);
  for (AlignedBlock& saved : saved_) saved = AlignedBlock::Allocate(bytes);
  work_ = AlignedBlock::Allocate(bytes);
  back_ = AlignedBlock::Allocate(bytes);
  last_ = AlignedBlock::Allocate(static_cast<std::size_t>(blockSize_));
  if (saved_[0] && saved_[1] && work_ && back_ && last_) {
    transfers_.emplace(device_, std::vector<std::span<std::byte>>{
                                    {saved_[0].Data(), bytes}, {saved_[1].Data(), bytes},
                                    {back_.Data(), bytes}});
    return true;
  }
  run_.TellSystemFailure(FailureKind::Measure, verifyCaption,
                         "Not enough memory for a stretch: nothing is verified.",
                         {platform::ErrorKind::OutOfMemory, 0});
  run_.Outcome().measureFailed = true;
  return false;
}

// Read whole where it can be; where that fails, block by block up to the first that fails.
SavedBlocks StretchCheck::Save(const Stretch& stretch, const BlockRead& read) {
  if (read && static_cast<std::int64_t>(*read) == stretch.blocks * blockSize_) {
    return {stretch.blocks, std::nullopt};
  }
  for (std::int64_t i = 0; i < stretch.blocks; ++i) {
    std::byte* const block = Saved().Data() + i * blockSize_;
    BlockRead one = device_.ReadAt(stretch.offset + i * blockSize_,
                                   {block, static_cast<std::size_t>(blockSize_)});
    if (!one || static_cast<std::int64_t>(*one) != blockSize_) return {i, std::move(one)};
  }
  return {stretch.blocks, std::nullopt};
}

// Each block holds its own number's words, as the write puts them.
void StretchCheck::FillPattern(const Stretch& stretch) {
  const std::int64_t first = stretch.offset / blockSize_ + 1;
  for (std::int64_t i = 0; i < stretch.blocks; ++i) {
    disktest::FillPattern(work_.Data() + i * blockSize_, static_cast<std::size_t>(blockSize_),
                          static_cast<std::uint32_t>(first + i) * run_.ValueIncrement());
  }
}

// A stretch that cannot be written at once is written block by block, so each failed block is
// told as the write tells it.
void StretchCheck::WritePattern(const Stretch& stretch) {
  const auto blockBytes = static_cast<std::size_t>(blockSize_);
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

bool StretchCheck::ReadBack(const Stretch& stretch) {
  const auto read = device_.ReadAt(stretch.offset, Bytes(work_, stretch.blocks));
  return read && static_cast<std::int64_t>(*read) == stretch.blocks * blockSize_;
}

// Where the stretch did not come back whole, block by block, as the verify reads. Each block's
// stand-in bytes are those of the block before it in the stretch, as judged.
void StretchCheck::JudgeReadBack(const Stretch& stretch, bool whole) {
  const auto blockBytes = static_cast<std::size_t>(blockSize_);
  const std::byte* before = judgedAny_ ? last_.Data() : nullptr;
  for (std::int64_t i = 0; i < stretch.blocks; ++i) {
    std::byte* const block = work_.Data() + i * blockSize_;
    const std::int64_t offset = stretch.offset + i * blockSize_;
    Judge(offset, block, before,
          whole ? BlockRead(blockBytes) : device_.ReadAt(offset, {block, blockBytes}), true);
    before = block;
  }
  KeepLast(before);
}

void StretchCheck::NotPutBack(std::int64_t offset, const std::string& why,
                              const platform::SystemError& error) {
  run_.TellSystemFailure(FailureKind::Write, verifyCaption,
                         "Restore Error at " + Grouped(offset) + ": " + why, error);
  run_.Outcome().notPutBackAt = offset;
}

// A block that took no pattern may take nothing back either: what counts is that the stretch
// reads back as it was saved. A stretch that came back whole is judged while it goes back; one
// that did not is read again in pieces to judge it, before anything is written over it.
void StretchCheck::PutBack(const Stretch& stretch, bool whole,
                           const std::optional<Stretch>& ahead) {
  const auto blockBytes = static_cast<std::size_t>(blockSize_);
  if (!whole) JudgeReadBack(stretch, false);
  transfers_->StartWrite(current_, stretch.offset, StretchBytes(stretch));
  if (ahead) ahead_ = Ahead{*ahead, KeepAhead(*ahead)};
  if (whole) JudgeReadBack(stretch, true);
  if (!transfers_->FinishWrite(current_)) {
    for (std::int64_t i = 0; i < stretch.blocks; ++i) {
      static_cast<void>(device_.WriteAt(stretch.offset + i * blockSize_,
                                        {Saved().Data() + i * blockSize_, blockBytes}));
    }
  }
  // Unbuffered, the put-back is read back at once and made stable by the flush after the next
  // stretch's pattern, one flush a stretch; through the cache, pages not yet written back are
  // not dropped, so it is flushed first.
  unsettled_ = stretch.offset;
  if (!run_.Open().unbuffered) Settle();
  if (run_.Outcome().notPutBackAt) return;
  DropCache();
  transfers_->StartRead(checkSlot, stretch.offset, StretchBytes(stretch));
  checking_ = stretch;
}

// Read while the stretch before holds its pattern, and the device nothing else but the
// original: a fake that maps the one onto the other gives the pattern back, in whole sectors of
// it, which is then read again once the stretch before is back.
std::optional<Stretch> StretchCheck::ReadAhead(const Stretch& stretch, const Stretch& next) {
  const std::size_t slot = 1 - current_;
  const auto read = transfers_->FinishRead(slot);
  if (!read || *read != StretchBytes(next)) return std::nullopt;
  if (MayHoldPatternOf({saved_[slot].Data(), StretchBytes(next)}, stretch.offset / blockSize_ + 1,
                       stretch.blocks, run_.ValueIncrement())) {
    return std::nullopt;
  }
  return next;
}

// Never in a fresh undo, which would drop the stretch being put back.
std::optional<platform::Status> StretchCheck::KeepAhead(const Stretch& ahead) {
  StretchUndo* const undo = run_.Undo();
  const std::int64_t bytes = ahead.blocks * blockSize_;
  if (undo == nullptr || undo->StartsAfresh(bytes)) return std::nullopt;
  return undo->Keep(deviceBytes_, ahead.offset, Bytes(saved_[1 - current_], ahead.blocks));
}

bool StretchCheck::CheckPutBack() {
  if (!checking_) return true;
  const Stretch stretch = *std::exchange(checking_, std::nullopt);
  const auto read = transfers_->FinishRead(checkSlot);
  // The stretch before the one being saved now.
  const std::span<std::byte> saved = Bytes(saved_[1 - current_], stretch.blocks);
  const std::span<std::byte> back = Bytes(back_, stretch.blocks);
  if (!read || *read != back.size()) {
    NotPutBack(stretch.offset, "the stretch put back could not be read back",
               read ? platform::SystemError{} : read.Error().error);
    return false;
  }
  // memcmp first: std::mismatch goes a byte at a time, half of the check's time.
  if (std::memcmp(saved.data(), back.data(), saved.size()) == 0) return true;
  const auto differs = std::mismatch(saved.begin(), saved.end(), back.begin());
  NotPutBack(stretch.offset + (differs.first - saved.begin()),
             "the device holds other data than was put back");
  return false;
}

// Read back as every put-back is, and told where it is not back; the undo file, kept as the
// stretch before is not back, holds this one too.
void StretchCheck::TakeBack(const Stretch& stretch) {
  const std::span<std::byte> saved = Bytes(Saved(), stretch.blocks);
  const bool written = device_.WriteAt(stretch.offset, saved) && device_.Flush();
  DropCache();
  const auto read = device_.ReadAt(stretch.offset, Bytes(work_, stretch.blocks));
  if (written && read && *read == saved.size() &&
      std::memcmp(saved.data(), work_.Data(), saved.size()) == 0) {
    return;
  }
  // The stretch named first stays the one the outcome names.
  const std::optional<std::int64_t> first = run_.Outcome().notPutBackAt;
  NotPutBack(stretch.offset, "the stretch after it could not be put back as it was");
  run_.Outcome().notPutBackAt = first;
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

void StretchCheck::Finish() {
  // The last put-back is read back in the buffer of the stretch after it, had there been one.
  current_ = 1 - current_;
  CheckPutBack();
  Settle();
}

std::int64_t StretchCheck::Check(const Stretch& stretch, std::optional<Stretch> next) {
  current_ = 1 - current_;
  const std::optional<Ahead> ahead = std::exchange(ahead_, std::nullopt);
  const bool readAhead = ahead && ahead->stretch.offset == stretch.offset &&
                         ahead->stretch.blocks == stretch.blocks;
  // Read while the put-back before is read back: both only once it is written.
  if (!readAhead) transfers_->StartRead(current_, stretch.offset, StretchBytes(stretch));
  FillPattern(stretch);
  // Read ahead while the stretch before held its pattern, this one showed none of it, so no
  // fake maps it there: its pattern goes while the put-back before is read back.
  const bool beside = readAhead && ahead->kept && *ahead->kept;
  const bool before = beside || CheckPutBack();
  const BlockRead read =
      readAhead ? BlockRead(StretchBytes(stretch)) : transfers_->FinishRead(current_);
  if (!before) return 0;
  const SavedBlocks saved = Save(stretch, read);
  if (saved.blocks > 0) {
    const Stretch readable{stretch.offset, saved.blocks};
    StretchUndo* const undo = run_.Undo();
    // An undo that drops what it kept takes the next stretch only once every put-back is stable.
    const bool keptAhead = readAhead && ahead->kept;
    if (!keptAhead && undo != nullptr && undo->StartsAfresh(saved.blocks * blockSize_)) {
      Settle();
      if (run_.Outcome().notPutBackAt) return 0;
    }
    const platform::Status kept =
        keptAhead ? *ahead->kept
        : undo != nullptr
            ? undo->Keep(deviceBytes_, readable.offset, Bytes(Saved(), saved.blocks))
            : platform::Status(platform::SystemError{platform::ErrorKind::NotOpen, 0});
    if (!kept) {
      run_.TellSystemFailure(FailureKind::Write, verifyCaption,
                             "Undo File Error: nothing more is written", kept.Error());
      run_.Outcome().stretchNotSaved = true;
      return 0;
    }
    WritePattern(readable);
    if (beside && !CheckPutBack()) {
      TakeBack(readable);
      return 0;
    }
    // One flush for the pattern and the stretch put back before. One that fails leaves the
    // medium's answer to the read back, as after the write; and the stretch before may not be
    // back for good, which stops the check once this one is back.
    const std::optional<std::int64_t> unsettled = std::exchange(unsettled_, std::nullopt);
    const platform::Status flushed = device_.Flush();
    if (!flushed) ++run_.Outcome().failedWrites;
    DropCache();
    // The next stretch is read beside the read back of this one's pattern, and saved beside its
    // put-back: unbuffered only, where nothing read comes from the cache.
    const bool readNext = next && saved.blocks == stretch.blocks && !saved.failed &&
                          run_.Open().unbuffered;
    if (readNext) transfers_->StartRead(1 - current_, next->offset, StretchBytes(*next));
    const bool whole = ReadBack(readable);
    const std::optional<Stretch> readOk =
        readNext ? ReadAhead(readable, *next) : std::optional<Stretch>();
    PutBack(readable, whole, readOk);
    if (run_.Outcome().notPutBackAt) return 0;
    if (!flushed && unsettled) {
      NotPutBack(*unsettled, "the stretch put back could not be flushed", flushed.Error());
      return 0;
    }
  }
  if (!saved.failed) return saved.blocks;
  // Never written: judged as the verify judges the read that failed.
  std::byte* const unread = Saved().Data() + saved.blocks * blockSize_;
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
  // A stretch from at on, short where the end comes first.
  const auto stretchAt = [&](std::int64_t at) {
    return Stretch{at, std::min(stretchBlocks, (end - at) / blockSize)};
  };
  std::int64_t offset = 0;
  run.StartClock();
  while (offset < end && run.KeepRunning()) {
    const Stretch stretch = stretchAt(offset);
    const std::int64_t after = offset + stretch.blocks * blockSize;
    const std::optional<Stretch> next =
        after < end ? std::optional<Stretch>(stretchAt(after)) : std::nullopt;
    const std::int64_t judged = check.Check(stretch, next);
    if (judged == 0) break;
    offset += judged * blockSize;
  }
  check.Finish();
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
