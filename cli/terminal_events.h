// A test's events on the terminal: the counters kept as the window's texts, the progress line,
// the list's lines and the boxes.
#pragma once

#include <memory>

#include "cli/terminal_output.h"
#include "cli/terminal_window.h"
#include "core/run_events.h"

namespace disktest::cli {

class TerminalEvents : public RunEvents {
 public:
  TerminalEvents(std::shared_ptr<TerminalWindow> window, std::shared_ptr<TerminalOutput> output);

  void SizeMeasured(std::int64_t bytes) override;
  // The window's Total_Bytes and Speed, then the progress line.
  void ProgressMade(const ProgressReport& progress) override;
  void BlockDamaged(const DamagedBlock& block) override;
  // After a failed open, why, from the failure's code.
  void Failed(const RunFailure& failure) override;
  // On stderr, answered at once.
  void ShowBox(const RunBox& box) override;
  void Finished(RunStateCode code) override;

 private:
  std::shared_ptr<TerminalWindow> window_;
  std::shared_ptr<TerminalOutput> output_;
};

}  // namespace disktest::cli
