/*
 * Passes each event of a test on to TerminalEvents first, then tells the target's row of the live
 * table. The row, command and block size are fixed at construction; only begun_ changes between
 * tests.
 */
#include "cli/table_events.h"

namespace disktest::cli {

TableEvents::TableEvents(std::shared_ptr<TerminalOutput> output, std::shared_ptr<LiveTable> table,
                         std::size_t row, std::string command, std::int32_t blockSize)
    : TerminalEvents(std::move(output)),
      table_(std::move(table)),
      row_(row),
      command_(std::move(command)),
      blockSize_(blockSize) {}

void TableEvents::Starting() {
  TerminalEvents::Starting();
  // Tests start one after another on the row's own thread.
  if (command_ == "check") table_->Began(row_, begun_ ? "verify" : "write");
  // Makes the next Starting the verify: a check's first call names the row "write", later ones
  // "verify".
  begun_ = true;
}

void TableEvents::SizeMeasured(std::int64_t bytes) {
  TerminalEvents::SizeMeasured(bytes);
  table_->Sized(row_, bytes);
}

void TableEvents::ProgressMade(const ProgressReport& progress) {
  TerminalEvents::ProgressMade(progress);
  table_->Progressed(row_, progress.bytes, progress.bytesPerSecond);
}

void TableEvents::BlockDamaged(const DamagedBlock& block) {
  TerminalEvents::BlockDamaged(block);
  table_->Damaged(row_, blockSize_);
}

}  // namespace disktest::cli
