// The events of a test, recorded as they come, with the texts the faces make of them; boxes
// are answered OK at once.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/run_events.h"
#include "shell/window_operations.h"

namespace disktest::testing {

struct RecordedBox {
  std::string text;
  std::string caption;  // NoCaption for a box without a caption
  bool operator==(const RecordedBox&) const = default;
};

inline constexpr const char* NoCaption = "(none)";

class RecordingEvents : public RunEvents {
 public:
  void Starting() override;
  void SizeMeasured(std::int64_t bytes) override;
  void ProgressMade(const ProgressReport& progress) override;
  void BlockDamaged(const DamagedBlock& block) override;
  void Failed(const RunFailure& failure) override;
  void ShowBox(const RunBox& box) override;
  void Finished(RunStateCode code) override;

  // How many tests have told their start.
  int Starts() const;
  std::vector<std::int64_t> Sizes() const;
  std::vector<ProgressReport> Progress() const;
  std::vector<DamagedBlock> Damage() const;
  std::vector<RunFailure> Failures() const;
  std::vector<RunStateCode> Ends() const;
  // The boxes in the order shown; a box without a caption has NoCaption.
  std::vector<RecordedBox> Boxes() const;
  // Waits until a box with text has been shown; false after timeoutMs.
  bool WaitForBox(const std::string& text, int timeoutMs = 20000) const;

  // The list's lines the faces show for the damaged blocks.
  std::vector<std::string> Lines() const;
  // Every text the faces show in Total_Size, Total_Bytes or Speed, in order.
  std::vector<std::string> TextHistory(Control edit) const;
  // The last of them, empty when there was none.
  std::string Text(Control edit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable shown_;
  int starts_ = 0;
  std::vector<std::int64_t> sizes_;
  std::vector<ProgressReport> progress_;
  std::vector<DamagedBlock> damage_;
  std::vector<RunFailure> failures_;
  std::vector<RunStateCode> ends_;
  std::vector<RecordedBox> boxes_;
};

}  // namespace disktest::testing
