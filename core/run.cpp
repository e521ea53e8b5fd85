#include "core/run.h"

#include "core/progress.h"
#include "core/size_text.h"
#include "platform/win_api.h"

namespace disktest {

RunContext::RunContext(RunRecord& state, std::shared_ptr<WindowOperations> window,
                       AlignedBlock block, std::uint64_t runNumber, RunSettings settings)
    : state_(state),
      window_(std::move(window)),
      block_(std::move(block)),
      runNumber_(runNumber),
      settings_(std::move(settings)) {}

bool RunContext::IsCurrent() const { return state_.CurrentRun.load() == runNumber_; }

bool RunContext::KeepRunning() const { return state_.RunState.load() == Running && IsCurrent(); }

void RunContext::AddBytes(std::int64_t bytes) {
  bytesMoved_ += bytes;
  std::lock_guard gate(state_.RunGate);
  if (IsCurrent()) state_.TotalBytes += bytes;
}

void RunContext::StartClock() {
  startTick_ = lastReportTick_ = win::GetTickCount();
  clockStarted_ = true;
}

void RunContext::ReportProgress() {
  if (!ProgressDue(win::GetTickCount(), lastReportTick_)) return;
  // Once a second, so the list grows by a few bytes a second and never per block.
  seconds_.push_back({bytesMoved_ - sampledBytes_, bytesMoved_});
  sampledBytes_ = bytesMoved_;
  const std::int64_t total = state_.TotalBytes.load();
  SetText(Control::Total_Bytes, Grouped(total));
  SetText(Control::Speed, Grouped(AverageSpeed(total, startTick_, win::GetTickCount())));
  lastReportTick_ = win::GetTickCount();
}

void RunContext::Finish(RunStateCode code) {
  if (clockStarted_) {
    elapsedMs_ = win::GetTickCount() - startTick_;
    if (bytesMoved_ != sampledBytes_) seconds_.push_back({bytesMoved_ - sampledBytes_, bytesMoved_});
    sampledBytes_ = bytesMoved_;
  }
  {
    std::lock_guard gate(state_.RunGate);
    if (IsCurrent()) state_.RunState = code;
  }
  if (settings_.Ended) settings_.Ended(*this, code);
}

void RunContext::ShowTotalSize(std::int64_t bytes) {
  totalSize_ = bytes;
  SetText(Control::Total_Size, Grouped(bytes));
}

// The gate keeps a new test from clearing the screen between the check and the call.
void RunContext::SetText(Control edit, const std::string& text) {
  std::lock_guard gate(state_.RunGate);
  if (IsCurrent()) window_->SetText(edit, text);
}

void RunContext::AppendLine(const std::string& line) {
  std::lock_guard gate(state_.RunGate);
  if (IsCurrent()) window_->AppendLine(line);
}

}  // namespace disktest
