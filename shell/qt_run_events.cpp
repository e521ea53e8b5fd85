/*
 * Turns each event of a test into calls on two shared objects. Text and list changes go to the
 * window operations, which only queue them when a worker calls, while ShowBox holds its caller
 * until the box is answered.
 */
#include "shell/qt_run_events.h"

#include "core/size_text.h"

namespace disktest::shell {

QtRunEvents::QtRunEvents(std::shared_ptr<WindowOperations> operations,
                         std::shared_ptr<QtMessageBoxes> boxes)
    : operations_(std::move(operations)), boxes_(std::move(boxes)) {}

void QtRunEvents::Starting() {
  operations_->ClearLines();
  operations_->SetText(Control::Speed, "");
  operations_->SetText(Control::Total_Bytes, "");
  operations_->SetText(Control::Total_Size, "");
  // Nothing in this class enables these controls again: Finished leaves them locked.
  for (Control control : LockedControls) operations_->SetEnabled(control, false);
}

void QtRunEvents::SizeMeasured(std::int64_t bytes) {
  operations_->SetText(Control::Total_Size, Grouped(bytes));
}

void QtRunEvents::ProgressMade(const ProgressReport& progress) {
  operations_->SetText(Control::Total_Bytes, Grouped(progress.bytes));
  operations_->SetText(Control::Speed, Grouped(progress.bytesPerSecond));
}

void QtRunEvents::BlockDamaged(const DamagedBlock& block) {
  operations_->AppendLine(DamageLine(block));
}

void QtRunEvents::Failed(const RunFailure&) {}

void QtRunEvents::ShowBox(const RunBox& box) {
  boxes_->Show(box);
}

void QtRunEvents::Finished(RunStateCode) {}

}  // namespace disktest::shell
