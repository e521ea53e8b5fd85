/*
 * Loads a trace log whole into memory and hands out its records by index. Load opens the file,
 * lets ReadWhole check the size and fill the block, and closes the handle before it returns. From
 * then on At and LongestByteCount work on that block alone, decoding records on demand.
 * ReplayMemoryLimit gives a bound that a caller can pass to Load.
 */
#include "workers/trace_log.h"

#include <algorithm>

#include "platform/machine_memory.h"
#include "platform/win_api.h"

namespace disktest {
namespace {

// A machine with 4 GiB gives the replay 1 GiB; from 8 GiB up the 2 GiB cap decides.
constexpr std::uint64_t memoryShare = 4;
constexpr std::uint64_t replayMemoryMax = std::uint64_t{2} << 30;
// What the replay may take when the machine does not tell its memory.
constexpr std::uint64_t replayMemoryUnknown = std::uint64_t{256} << 20;

// Each byte is widened to 32 unsigned bits before its shift, so a high byte of 0x80 or more cannot
// overflow a signed int.
std::uint32_t Little32(const std::byte* bytes) {
  return std::to_integer<std::uint32_t>(bytes[0]) | std::to_integer<std::uint32_t>(bytes[1]) << 8 |
         std::to_integer<std::uint32_t>(bytes[2]) << 16 |
         std::to_integer<std::uint32_t>(bytes[3]) << 24;
}

// Reads the open log whole; false when its size is unknown, too large or cannot be held.
bool ReadWhole(win::HANDLE file, std::uint64_t limitBytes, AlignedBlock& bytes) {
  win::LARGE_INTEGER size;
  // The sign is tested before the casts, which would turn a negative size into a huge one. The
  // 32-bit bound is needed because ReadFile takes its length as a DWORD.
  if (!win::GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > limitBytes ||
      static_cast<std::uint64_t>(size.QuadPart) > UINT32_MAX) {
    return false;
  }
  // An empty log is a success: the block stays empty, so Count() is 0.
  if (size.QuadPart == 0) return true;
  bytes = AlignedBlock::Allocate(static_cast<std::size_t>(size.QuadPart));
  if (!bytes) return false;
  // A short read leaves the rest zero, as the block was cleared.
  win::DWORD read = 0;
  win::ReadFile(file, bytes.Data(), static_cast<win::DWORD>(bytes.Size()), &read, nullptr);
  return true;
}

}  // namespace

TraceRecord DecodeTraceRecord(const std::byte* bytes) {
  return TraceRecord{Little32(bytes), Little32(bytes + 4)};
}

std::uint64_t ReplayMemoryLimit() {
  const std::optional<platform::MachineMemory> memory = platform::ReadMachineMemory();
  if (!memory) return replayMemoryUnknown;
  return std::min(memory->physicalBytes / memoryShare, replayMemoryMax);
}

std::optional<TraceLog> TraceLog::Load(const char* name, std::uint64_t limitBytes) {
  const win::HANDLE file = win::CreateFileA(name, win::GENERIC_READ | win::GENERIC_WRITE,
                                            win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                                            win::OPEN_EXISTING, win::FILE_FLAG_PLAIN_FILE, 0);
  if (file == win::INVALID_HANDLE_VALUE) return std::nullopt;
  TraceLog log;
  const bool loaded = ReadWhole(file, limitBytes, log.bytes_);
  win::CloseHandle(file);
  if (!loaded) return std::nullopt;
  return log;
}

// Index 3 decodes bytes 24 to 31. The index is not checked here, so callers must keep it below
// Count().
TraceRecord TraceLog::At(std::size_t index) const {
  return DecodeTraceRecord(bytes_.Data() + index * TraceRecordBytes);
}

std::uint32_t TraceLog::LongestByteCount() const {
  std::uint32_t longest = 0;
  for (std::size_t i = 0; i < Count(); ++i) longest = std::max(longest, At(i).ByteCount);
  return longest;
}

}  // namespace disktest
