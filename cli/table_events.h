// A target's events when several run side by side: the terminal's, and its row of the live table
// told the size, the progress and each damaged block.
#pragma once

#include <cstdint>
#include <memory>

#include "cli/live_table.h"
#include "cli/terminal_events.h"

namespace disktest::cli {

class TableEvents : public TerminalEvents {
 public:
  // blockSize: the bytes of a damaged block, as the target's test reads them.
  TableEvents(std::shared_ptr<TerminalOutput> output, std::shared_ptr<LiveTable> table,
              std::size_t row, std::int32_t blockSize);

  void SizeMeasured(std::int64_t bytes) override;
  void ProgressMade(const ProgressReport& progress) override;
  void BlockDamaged(const DamagedBlock& block) override;

 private:
  std::shared_ptr<LiveTable> table_;
  std::size_t row_;
  std::int32_t blockSize_;
};

}  // namespace disktest::cli
