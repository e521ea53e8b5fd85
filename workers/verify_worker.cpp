#include "verify_worker.h"

#include <cstdio>
#include <cstring>

#include "block_check.h"
#include "block_pattern.h"
#include "restart_step.h"
#include "size_text.h"
#include "win_api.h"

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

// After a failed read the position is wherever the platform left it; putting it at the next
// block keeps the rest of the file compared against its own pattern values.
void MoveToBlock(win::HANDLE file, std::int64_t offset) {
  win::SetFilePointerEx(file, win::LARGE_INTEGER{offset}, nullptr, win::FILE_BEGIN);
}

void VerifyBlocks(TestRun& run, win::HANDLE file, std::int64_t size) {
  const std::int32_t blockSize = run.BlockSize();
  std::byte* const block = run.IoBuffer();
  std::uint32_t pattern = 0;
  run.StartClock();
  while (run.KeepRunning()) {
    const std::int64_t offset = run.BytesMoved();
    if (offset + blockSize > size) break;
    win::DWORD read = 0;
    const bool readFailed =
        !win::ReadFile(file, block, static_cast<win::DWORD>(blockSize), &read, nullptr);
    if (readFailed) win::MessageBoxA(0, "Read Error", verifyCaption, win::MB_OK);
    pattern += run.ValueIncrement();
    if (const auto word = FirstDifferentWord(block, static_cast<std::size_t>(blockSize), pattern)) {
      std::uint32_t found;
      std::memcpy(&found, block + 4 * *word, sizeof found);
      ReportDamagedBlock(run, offset, pattern, *word, found);
    }
    if (readFailed) MoveToBlock(file, offset + blockSize);
    run.AddBytes(blockSize);
    run.ReportProgress();
  }
}

}  // namespace

void VerifyWorker(TestRun& run) {
  const win::HANDLE file = win::CreateFileA(
      CheckFileName, win::GENERIC_READ | win::GENERIC_WRITE,
      win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_EXISTING, run.OpenFlags() | CheckFileFlags,
      0);
  if (file == win::INVALID_HANDLE_VALUE) {
    win::MessageBoxA(0, "Open File Error !", nullptr, win::MB_OK);
  } else {
    win::LARGE_INTEGER size;
    if (win::GetFileSizeEx(file, &size)) {
      run.SetText(Control::Total_Size, Grouped(size.QuadPart));
      VerifyBlocks(run, file, size.QuadPart);
    } else {
      win::MessageBoxA(0, "Size of the check file unknown: nothing is verified.", verifyCaption,
                       win::MB_OK);
    }
    win::CloseHandle(file);
  }
  run.ReleaseBlock();
  run.Finish(VerifyDone);
  if (run.SizeLimit() != 0) RestartIfSoleInstance();
  win::MessageBoxA(0, "END !", endCaption, win::MB_OK);
}

}  // namespace disktest
