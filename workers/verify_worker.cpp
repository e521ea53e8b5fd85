#include "workers/verify_worker.h"

#include <cstdio>

#include "core/restart_step.h"
#include "core/size_text.h"
#include "core/unattended_cycle.h"
#include "platform/win_api.h"
#include "workers/block_check.h"
#include "workers/block_classification.h"
#include "workers/block_pattern.h"

namespace disktest {
namespace {

constexpr const char* verifyCaption = "Disk Test";
constexpr const char* endCaption = "Disk Read Test";
// Two grouped numbers, two eight-digit values and the fixed text fit with room to spare.
constexpr std::size_t mismatchLineSize = 128;

void ReportDamagedBlock(TestRun& run, std::int64_t blockOffset, std::uint32_t expected,
                        std::size_t wordIndex, std::uint32_t found) {
  GroupedText blockText;
  GroupedText wordText;
  char line[mismatchLineSize];
  std::snprintf(line, sizeof line, "FileBuff Error At: %s(%08X) %s(%08X)",
                FormatGrouped(blockOffset, blockText.data()), expected,
                FormatGrouped(blockOffset + 4 * static_cast<std::int64_t>(wordIndex),
                              wordText.data()),
                found);
  run.AppendLine(line);
  if (run.SizeLimit() != 0) win::MessageBoxA(0, "Test Read Error", verifyCaption, win::MB_OK);
}

// After a failed read the position is wherever the platform layer left it; putting it at the next
// block keeps the rest of the file compared against its own pattern values.
void MoveToBlock(win::HANDLE file, std::int64_t offset) {
  win::SetFilePointerEx(file, win::LARGE_INTEGER{offset}, nullptr, win::FILE_BEGIN);
}

// The list's line comes from the block check as ever; the class, only for a damaged block,
// from the words as they were read. A short read means the file ended under the verify: the
// words after it are stale, so the block is missing whatever they hold.
void VerifyBlocks(TestRun& run, win::HANDLE file, std::int64_t size, DamageReport& report) {
  const std::int32_t blockSize = run.BlockSize();
  std::byte* const block = run.IoBuffer();
  const std::span<const std::byte> words(block, static_cast<std::size_t>(blockSize));
  BlockFacts facts{0, run.ValueIncrement(), static_cast<std::uint64_t>(report.WrittenBlocks())};
  std::uint32_t pattern = 0;
  run.StartClock();
  while (run.KeepRunning()) {
    const std::int64_t offset = run.BytesMoved();
    if (offset + blockSize > size) break;
    win::DWORD read = 0;
    const bool readFailed =
        !win::ReadFile(file, block, static_cast<win::DWORD>(blockSize), &read, nullptr);
    if (readFailed) {
      win::MessageBoxA(0, "Read Error", verifyCaption, win::MB_OK);
      ++run.Outcome().failedReads;
    }
    pattern += run.ValueIncrement();
    ++facts.number;
    const auto word = FirstDifferentWord(block, static_cast<std::size_t>(blockSize), pattern);
    if (word) ReportDamagedBlock(run, offset, pattern, *word, WordAt(block, *word));
    if (readFailed) {
      report.AddBlock(offset, {DamageClass::Unreadable});
      MoveToBlock(file, offset + blockSize);
    } else if (read < static_cast<win::DWORD>(blockSize)) {
      report.AddBlock(offset, {DamageClass::Missing});
    } else if (word) {
      report.AddBlock(offset, ClassifyBlock(facts, words));
    }
    run.AddBytes(blockSize);
    run.ReportProgress();
  }
  report.SetCheckedBytes(run.BytesMoved());
}

void VerifyFile(TestRun& run, win::HANDLE file, DamageReport& report) {
  win::LARGE_INTEGER size;
  if (!win::GetFileSizeEx(file, &size)) {
    win::MessageBoxA(0, "Size of the check file unknown: nothing is verified.", verifyCaption,
                     win::MB_OK);
    run.Outcome().measureFailed = true;
    return;
  }
  run.ShowTotalSize(size.QuadPart);
  // Without a record of what the write wrote, the file's own blocks are all it is known to
  // have written: the free space now says nothing of it (other files come and go, and a
  // stopped write leaves a short file that lost nothing).
  report.SetWrittenBlocks(size.QuadPart / run.BlockSize());
  VerifyBlocks(run, file, size.QuadPart, report);
}

}  // namespace

void VerifyWorker(TestRun& run) {
  DamageReport& report = run.Outcome().damage.emplace(run.BlockSize());
  const win::HANDLE file = win::CreateFileA(
      CheckFileName, win::GENERIC_READ | win::GENERIC_WRITE,
      win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING,
      run.OpenFlags() | CheckFileFlags, 0);
  if (file == win::INVALID_HANDLE_VALUE) {
    win::MessageBoxA(0, "Open File Error !", nullptr, win::MB_OK);
    run.Outcome().openFailed = true;
  } else {
    VerifyFile(run, file, report);
    win::CloseHandle(file);
  }
  run.ReleaseBlock();
  run.Finish(VerifyDone);
  // The verify's own end, not RunState, which a newer test may already hold.
  if (NextCycleStep(run.SizeLimit(), VerifyDone, run.BytesMoved()) == CycleStep::RestartStep &&
      !RestartIfSoleInstance(run.Restart())) {
    run.Outcome().restartFailed = true;
  }
  win::MessageBoxA(0, "END !", endCaption, win::MB_OK);
}

}  // namespace disktest
