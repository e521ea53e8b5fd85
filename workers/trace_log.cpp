#include "workers/trace_log.h"

#include <algorithm>

#include "platform/machine_memory.h"

namespace disktest {
namespace {

constexpr std::uint64_t memoryShare = 4;
constexpr std::uint64_t replayMemoryMax = std::uint64_t{2} << 30;
// What the replay may take when the machine does not tell its memory.
constexpr std::uint64_t replayMemoryUnknown = std::uint64_t{256} << 20;

std::uint32_t Little32(const std::byte* bytes) {
  return std::to_integer<std::uint32_t>(bytes[0]) | std::to_integer<std::uint32_t>(bytes[1]) << 8 |
         std::to_integer<std::uint32_t>(bytes[2]) << 16 |
         std::to_integer<std::uint32_t>(bytes[3]) << 24;
}

// Reads the open log whole; false when its size is unknown, too large or cannot be held.
bool ReadWhole(platform::OpenFile& file, std::uint64_t limitBytes, AlignedBlock& bytes) {
  const auto size = file.Size();
  if (!size || *size < 0 || static_cast<std::uint64_t>(*size) > limitBytes ||
      static_cast<std::uint64_t>(*size) > UINT32_MAX) {
    return false;
  }
  if (*size == 0) return true;
  bytes = AlignedBlock::Allocate(static_cast<std::size_t>(*size));
  if (!bytes) return false;
  // A short or failed read leaves the rest zero, as the block was cleared.
  static_cast<void>(file.ReadAt(0, {bytes.Data(), bytes.Size()}));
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

std::optional<TraceLog> TraceLog::Load(platform::Host& host, const char* name,
                                       std::uint64_t limitBytes) {
  auto file = host.OpenTraceLog(name);
  if (!file) return std::nullopt;
  TraceLog log;
  const bool loaded = ReadWhole(**file, limitBytes, log.bytes_);
  file->reset();
  if (!loaded) return std::nullopt;
  return log;
}

TraceRecord TraceLog::At(std::size_t index) const {
  return DecodeTraceRecord(bytes_.Data() + index * TraceRecordBytes);
}

std::uint32_t TraceLog::LongestByteCount() const {
  std::uint32_t longest = 0;
  for (std::size_t i = 0; i < Count(); ++i) longest = std::max(longest, At(i).ByteCount);
  return longest;
}

}  // namespace disktest
