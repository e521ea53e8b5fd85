// A test's events in the window: the counters and the list through the window's operations (on
// the UI thread, in order), the boxes through the window's boxes, the worker waiting for OK.
#pragma once

#include <memory>

#include "core/run_events.h"
#include "shell/qt_message_boxes.h"
#include "shell/window_operations.h"

namespace disktest::shell {

class QtRunEvents : public RunEvents {
 public:
  QtRunEvents(std::shared_ptr<WindowOperations> operations,
              std::shared_ptr<QtMessageBoxes> boxes);

  // Clears the list and the three counters and locks the settings, in that order, on the UI
  // thread before the worker starts.
  void Starting() override;
  void SizeMeasured(std::int64_t bytes) override;
  void ProgressMade(const ProgressReport& progress) override;
  void BlockDamaged(const DamagedBlock& block) override;
  // The window tells a failure by its box alone.
  void Failed(const RunFailure& failure) override;
  void ShowBox(const RunBox& box) override;
  // The window's timer reads the end from the record.
  void Finished(RunStateCode code) override;

 private:
  std::shared_ptr<WindowOperations> operations_;
  std::shared_ptr<QtMessageBoxes> boxes_;
};

}  // namespace disktest::shell
