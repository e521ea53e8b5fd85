#include "workers/record_reader.h"

#include <algorithm>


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

RecordReader::Result RecordReader::Read(platform::OpenFile& target, std::int64_t offset,
                                        std::uint32_t byteCount) {
  std::byte* buffer = run_.IoBuffer();
  auto capacity = static_cast<std::uint64_t>(run_.BlockSize());
  if (byteCount > capacity && longBuffer_) {
    buffer = longBuffer_.Data();
    capacity = longBuffer_.Size();
  }
  Result result;
  std::uint64_t left = byteCount;
  do {
    const auto ask = static_cast<std::size_t>(std::min(left, capacity));
    const auto read = target.ReadAt(offset + static_cast<std::int64_t>(result.bytes),
                                    {buffer, ask});
    if (!read) result.failure = read.Error().error;
    const std::size_t got = read ? *read : read.Error().bytesGot;
    result.bytes += got;
    if (result.failure || got < ask) break;  // a failure, or the end of the target
    left -= ask;
  } while (left > 0);
  return result;
}

}  // namespace disktest
