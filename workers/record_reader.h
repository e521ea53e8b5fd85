// Reads trace records of any length without ever reading past a buffer.
#pragma once

#include <cstdint>
#include <optional>

#include "core/aligned_block.h"
#include "core/run.h"
#include "platform/open_file.h"

namespace disktest {

class RecordReader {
 public:
  // Records up to BlockSize go through the run's data block. Longer ones go through a buffer of
  // the reader's own, page-aligned and as long as the longest record, but no longer than the
  // target (no read gets more) nor than memoryLimit. A record longer than the buffer in use is
  // read whole as consecutive reads.
  RecordReader(RunContext& run, std::uint32_t longestRecord, std::int64_t targetSize,
               std::uint64_t memoryLimit);

  // What reading one record brought.
  struct Result {
    std::uint64_t bytes = 0;  // what the reads returned: fewer than asked at the end of the target
    std::optional<platform::SystemError> failure;  // a read failed, which ends the record
  };

  // Reads byteCount bytes of target at offset; stops early at the end of the target.
  Result Read(platform::OpenFile& target, std::int64_t offset, std::uint32_t byteCount);

 private:
  RunContext& run_;
  AlignedBlock longBuffer_;
};

}  // namespace disktest
