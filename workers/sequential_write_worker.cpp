#include "workers/sequential_write_worker.h"

#include "platform/win_api.h"
#include "workers/block_pattern.h"
#include "workers/open_flags.h"

namespace disktest {
namespace {

constexpr const char* writeCaption = "Disk Test";
constexpr const char* endCaption = "Disk Write Test";

// Free bytes for the check file, cut to the command line's size. A failed query gives 0: the
// test then writes nothing rather than run on an unknown size.
std::int64_t Capacity(RunContext& run) {
  win::ULARGE_INTEGER freeToCaller;
  win::ULARGE_INTEGER total;
  const std::string& folder = run.CheckFolder();
  if (!win::GetDiskFreeSpaceExA(folder.empty() ? nullptr : folder.c_str(), &freeToCaller, &total,
                                nullptr)) {
    run.TellSystemFailure(FailureKind::Measure, writeCaption,
                          "Free space of the current directory unknown: nothing is written.");
    run.Outcome().measureFailed = true;
    return 0;
  }
  constexpr auto int64Max = static_cast<std::uint64_t>(INT64_MAX);
  std::int64_t capacity = static_cast<std::int64_t>(std::min(freeToCaller.QuadPart, int64Max));
  // Kept so a verdict can tell the medium's size from where the check file's data stops.
  run.Outcome().volumeAtWrite =
      VolumeAtWrite{static_cast<std::int64_t>(std::min(total.QuadPart, int64Max)), capacity};
  if (run.SizeLimit() != 0 && capacity > run.SizeLimit()) capacity = run.SizeLimit();
  return capacity;
}

void WriteBlocks(RunContext& run, win::HANDLE file, std::int64_t capacity) {
  const std::int32_t blockSize = run.BlockSize();
  // An unbuffered write hands the block to the device, which reads it from memory: caching it
  // gains nothing, and a plain fill would first read back each line the transfer left cold.
  const auto fill = run.Open().unbuffered ? StreamPattern : FillPattern;
  std::uint32_t pattern = 0;
  run.StartClock();
  while (run.KeepRunning()) {
    const std::int64_t offset = run.BytesMoved();
    if (offset + blockSize > capacity) break;
    pattern += run.ValueIncrement();
    fill(run.IoBuffer(), static_cast<std::size_t>(blockSize), pattern);
    win::DWORD written = 0;
    if (!win::WriteFile(file, run.IoBuffer(), static_cast<win::DWORD>(blockSize), &written,
                        nullptr)) {
      run.TellSystemFailure(FailureKind::Write, writeCaption, "Write Error");
      ++run.Outcome().failedWrites;
      // The failed write left the position anywhere; the next block goes where its number
      // says, so the verify blames only the block that failed.
      win::SetFilePointerEx(file, win::LARGE_INTEGER{offset + blockSize}, nullptr,
                            win::FILE_BEGIN);
    }
    run.AddBytes(blockSize);
    run.ReportProgress();
  }
}

}  // namespace

void SequentialWriteWorker(RunContext& run) {
  const win::HANDLE file = win::CreateFileA(
      CheckFilePath(run.CheckFolder()).c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
      win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::CREATE_ALWAYS,
      OpenFlagsOf(run.Open()) | CheckFileFlags, 0);
  if (file == win::INVALID_HANDLE_VALUE) {
    run.TellSystemFailure(FailureKind::OpenFile, writeCaption, "Open File Error !");
    run.Outcome().openFailed = true;
  } else {
    const std::int64_t capacity = Capacity(run);
    run.ShowTotalSize(capacity);
    WriteBlocks(run, file, capacity);
    // The write ends with its data on the medium, not in the cache: a verify read from the
    // cache would pass a medium that lost it. Data that did not get there is a failed write.
    if (!win::FlushFileBuffers(file)) ++run.Outcome().failedWrites;
    win::CloseHandle(file);
  }
  run.ReleaseBlock();
  run.Finish(WriteDone);
  run.ShowBox(endCaption, "END !");
}

}  // namespace disktest
