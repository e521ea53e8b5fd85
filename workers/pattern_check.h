// The verify's judgement of each block as it was read back: the list's line, the box in the
// program's cycle, the failed read, and the damage with its class and exact loss. The verify and
// the check that puts back what it overwrites share it, so both find and say the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/damage_report.h"
#include "core/run.h"
#include "platform/open_file.h"

namespace disktest {

using BlockRead = platform::Result<std::size_t, platform::ReadFailure>;

class PatternCheck {
 public:
  // Judges run's blocks read from file, block 1 first, into report.
  PatternCheck(RunContext& run, platform::OpenFile& file, DamageReport& report);

  // Judges the next block, at offset, as read into block. The bytes that the read did not fill
  // are taken from before (null: none), the block judged last, as they are in one buffer read
  // over and over. A block whose read failed is read again from file in pieces to find what it
  // lost; written says whether the pattern was written there at all: when not, the pieces that
  // read count as kept, as the data in them is not the test's. Says whether the read failed.
  bool Judge(std::int64_t offset, std::byte* block, const std::byte* before, const BlockRead& read,
             bool written = true);

 private:
  RunContext& run_;
  platform::OpenFile& file_;
  DamageReport& report_;
  std::uint32_t pattern_ = 0;
  std::uint64_t number_ = 0;
  std::int64_t reReadBudget_;
};

}  // namespace disktest
