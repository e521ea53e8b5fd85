// A test's events on the terminal: the progress line, the list's lines and the boxes; the
// counters' texts kept for the summary. One for the program, heard by each of its tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "cli/terminal_output.h"
#include "core/run_events.h"

namespace disktest::cli {

class TerminalEvents : public RunEvents {
 public:
  explicit TerminalEvents(std::shared_ptr<TerminalOutput> output);

  // Clears the counters' texts.
  void Starting() override;
  void SizeMeasured(std::int64_t bytes) override;
  // Keeps the bytes moved and the speed as texts, then the progress line.
  void ProgressMade(const ProgressReport& progress) override;
  void BlockDamaged(const DamagedBlock& block) override;
  // After a failed open, why, from the failure's code.
  void Failed(const RunFailure& failure) override;
  // On stderr, answered at once.
  void ShowBox(const RunBox& box) override;
  void Finished(RunStateCode code) override;

  // The last size, bytes moved and speed told since the last start, as the window shows them in
  // Total_Size, Total_Bytes and Speed; empty when none was told.
  std::string TotalSizeText() const;
  std::string TotalBytesText() const;
  std::string SpeedText() const;
  // Where the tests' lines and boxes go.
  const std::shared_ptr<TerminalOutput>& Output() const { return output_; }

 private:
  std::shared_ptr<TerminalOutput> output_;
  mutable std::mutex mutex_;
  std::string totalSize_;
  std::string totalBytes_;
  std::string speed_;
};

}  // namespace disktest::cli
