// A target's events when several run side by side: the terminal's, and its row of the live table
// told the size, the progress and each damaged block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/live_table.h"
#include "cli/terminal_events.h"

namespace disktest::cli {

class TableEvents : public TerminalEvents {
 public:
  // command: what the row runs; blockSize: the bytes of a damaged block, as its test reads them.
  TableEvents(std::shared_ptr<TerminalOutput> output, std::shared_ptr<LiveTable> table,
              std::size_t row, std::string command, std::int32_t blockSize);

  // A check's write, then its verify, each begun in the row.
  void Starting() override;
  void SizeMeasured(std::int64_t bytes) override;
  void ProgressMade(const ProgressReport& progress) override;
  void BlockDamaged(const DamagedBlock& block) override;

 private:
  std::shared_ptr<LiveTable> table_;
  std::size_t row_;
  std::string command_;
  std::int32_t blockSize_;
  bool begun_ = false;
};

}  // namespace disktest::cli
