#include "workers/record_reader.h"

#include <algorithm>

#include "platform/win_api.h"

namespace disktest {
namespace {

// Reads of the long buffer stay multiples of this, as unbuffered reads need whole sectors.
constexpr std::uint64_t pieceUnit = 4096;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

RecordReader::RecordReader(RunContext& run, std::uint32_t longestRecord, std::int64_t targetSize,
                           std::uint64_t memoryLimit)
    : run_(run) {
  const auto blockSize = static_cast<std::uint64_t>(run.BlockSize());
  if (longestRecord <= blockSize) return;
  const std::uint64_t targetBytes = targetSize > 0 ? static_cast<std::uint64_t>(targetSize) : 0;
  const std::uint64_t length =
      std::min({std::uint64_t{longestRecord}, RoundUp(targetBytes, pieceUnit),
                memoryLimit / pieceUnit * pieceUnit});
  // Without a longer buffer, long records are read in pieces of the data block.
  if (length > blockSize) longBuffer_ = AlignedBlock::Allocate(length);
}

RecordReader::Result RecordReader::Read(win::HANDLE target, std::uint32_t byteCount) {
  std::byte* buffer = run_.IoBuffer();
  auto capacity = static_cast<std::uint64_t>(run_.BlockSize());
  if (byteCount > capacity && longBuffer_) {
    buffer = longBuffer_.Data();
    capacity = longBuffer_.Size();
  }
  Result result;
  std::uint64_t left = byteCount;
  do {
    const auto ask = static_cast<win::DWORD>(std::min(left, capacity));
    win::DWORD got = 0;
    result.failed = !win::ReadFile(target, buffer, ask, &got, nullptr);
    if (result.failed) result.systemError = win::GetLastError();
    result.bytes += got;
    if (result.failed || got < ask) break;  // a failure, or the end of the target
    left -= ask;
  } while (left > 0);
  return result;
}

}  // namespace disktest
