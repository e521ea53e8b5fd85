// What the window showed of one attended test, kept for the test's report as disktest-cli keeps
// what the terminal showed: Total_Size's and Speed's texts, the list's damage lines, the boxes,
// the timer's five-second lines and whether Stop was pressed. The events pass on to the window.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/run_events.h"
#include "core/run_record.h"
#include "core/run_report.h"

namespace disktest::shell {

class ShownRun : public RunEvents {
 public:
  explicit ShownRun(std::shared_ptr<RunEvents> window);

  void Starting() override;
  void SizeMeasured(std::int64_t bytes) override;
  void ProgressMade(const ProgressReport& progress) override;
  void BlockDamaged(const DamagedBlock& block) override;
  void Failed(const RunFailure& failure) override;
  void ShowBox(const RunBox& box) override;
  void Finished(RunStateCode code) override;

  // Stop was pressed while the test ran; UI thread.
  void NoteStopped();
  // A line of the window's timer while the test was the newest; UI thread.
  void NoteInterval(const IntervalSample& sample, const std::string& line);

  // What was shown so far, with state's end code and bytes as they are now.
  ShownTexts Shown(const RunRecord& state) const;
  bool Stopped() const;
  std::vector<IntervalSample> Intervals() const;
  std::vector<std::string> IntervalLines() const;

 private:
  std::shared_ptr<RunEvents> window_;
  mutable std::mutex mutex_;
  ShownTexts shown_;
  bool stopped_ = false;
  std::vector<IntervalSample> intervals_;
  std::vector<std::string> intervalLines_;
};

}  // namespace disktest::shell
