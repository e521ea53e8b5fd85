// The trace log "KubDiskTest.Log": 8-byte little-endian records of start sector and byte count,
// no header, a trailing part shorter than a record ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/aligned_block.h"
#include "platform/host.h"

namespace disktest {

inline constexpr const char* TraceLogName = "KubDiskTest.Log";

// The trace log in folder ("": the current one), beside the run's check file.
inline std::string TraceLogPath(const std::string& folder) {
  return folder.empty() ? TraceLogName : folder + "/" + TraceLogName;
}
inline constexpr std::size_t TraceRecordBytes = 8;

struct TraceRecord {
  std::uint32_t StartSector;  // in 512-byte sectors from the start of the target
  std::uint32_t ByteCount;
  bool operator==(const TraceRecord&) const = default;
};

// The record in the 8 bytes at bytes.
TraceRecord DecodeTraceRecord(const std::byte* bytes);

// The most memory the replay takes for the log and for its longest record: a quarter of the
// machine's physical memory, and never more than 2 GiB.
std::uint64_t ReplayMemoryLimit();

class TraceLog {
 public:
  // The log named name on host, read whole into memory: opened for reading and writing (so a
  // read-only log is refused), only if it exists. None when it cannot be opened, its size is
  // unknown or above limitBytes, or the memory cannot be had. Bytes a short read did not fill
  // read as 0.
  static std::optional<TraceLog> Load(platform::Host& host, const char* name,
                                      std::uint64_t limitBytes);

  std::size_t Count() const { return bytes_.Size() / TraceRecordBytes; }
  // Record index, below Count().
  TraceRecord At(std::size_t index) const;
  // The largest ByteCount of all records; 0 for an empty log.
  std::uint32_t LongestByteCount() const;
  void Release() { bytes_.Release(); }

 private:
  AlignedBlock bytes_;
};

}  // namespace disktest
