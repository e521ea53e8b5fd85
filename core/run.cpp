/*
 * Counts a worker's bytes, samples them by second and passes its events on. A run is current while
 * CurrentRun equals its own number; once a newer test raises it, KeepRunning turns false for the
 * old worker. Changes to the shared record, and the progress, size, damage and end events, are
 * made under RunGate after that check, while boxes and failures skip it. Progress is measured from
 * StartClock's tick.
 */
#include "core/run.h"

#include "core/progress.h"

namespace disktest {

RunContext::RunContext(RunRecord& state, std::shared_ptr<RunEvents> events,
                       AlignedBlock block, std::uint64_t runNumber, RunSettings settings)
    : state_(state),
      events_(std::move(events)),
      block_(std::move(block)),
      runNumber_(runNumber),
      settings_(std::move(settings)) {}

bool RunContext::IsCurrent() const { return state_.CurrentRun.load() == runNumber_; }

bool RunContext::KeepRunning() const { return state_.RunState.load() == Running && IsCurrent(); }

void RunContext::AddBytes(std::int64_t bytes) {
  // The worker's own count grows even when its run is no longer current; only the shared total is
  // guarded.
  bytesMoved_ += bytes;
  std::lock_guard gate(state_.RunGate);
  if (IsCurrent()) state_.TotalBytes += bytes;
}

void RunContext::StartClock() {
  startTick_ = lastReportTick_ = settings_.Host->Tick();
  clockStarted_ = true;
}

void RunContext::ReportProgress() {
  if (!ProgressDue(settings_.Host->Tick(), lastReportTick_)) return;
  // Once a second, so the list grows by a few bytes a second and never per block.
  seconds_.push_back({bytesMoved_ - sampledBytes_, bytesMoved_});
  sampledBytes_ = bytesMoved_;
  {
    const std::int64_t total = state_.TotalBytes.load();
    std::lock_guard gate(state_.RunGate);
    if (IsCurrent()) {
      events_->ProgressMade({total, AverageSpeed(total, startTick_, settings_.Host->Tick())});
    }
  }
  // Reads the tick again, so time spent in the event handler does not count towards the next
  // second.
  lastReportTick_ = settings_.Host->Tick();
}

void RunContext::Finish(RunStateCode code) {
  if (clockStarted_) {
    // Unsigned subtraction survives the tick's wrap: from 4,294,967,000 to 704 is 1,000 ms.
    elapsedMs_ = settings_.Host->Tick() - startTick_;
    // Adds the bytes since the last report: with 700 moved and 500 sampled, the entry is 200
    // bytes, reaching 700.
    if (bytesMoved_ != sampledBytes_) seconds_.push_back({bytesMoved_ - sampledBytes_, bytesMoved_});
    sampledBytes_ = bytesMoved_;
  }
  {
    std::lock_guard gate(state_.RunGate);
    if (IsCurrent()) {
      // Check and write share one hold of the gate, or a test starting between them would have its
      // Running overwritten.
      state_.RunState = code;
      events_->Finished(code);
    }
  }
  // Called with the gate released, and also for a run that is no longer current.
  if (settings_.Ended) settings_.Ended(*this, code);
}

void RunContext::ShowTotalSize(std::int64_t bytes) {
  totalSize_ = bytes;
  std::lock_guard gate(state_.RunGate);
  if (IsCurrent()) events_->SizeMeasured(bytes);
}

// The gate keeps a new test from clearing the screen between the check and the event.
void RunContext::ReportDamage(const DamagedBlock& block) {
  std::lock_guard gate(state_.RunGate);
  if (IsCurrent()) events_->BlockDamaged(block);
}

void RunContext::ShowBox(const char* caption, const std::string& text) {
  events_->ShowBox({caption != nullptr ? caption : "", text});
}

void RunContext::TellFailure(FailureKind kind, const char* caption, const std::string& text) {
  ShowBox(caption, text);
  events_->Failed({kind, {}});
}

void RunContext::TellSystemFailure(FailureKind kind, const char* caption,
                                   const std::string& text, const platform::SystemError& error) {
  disktest::TellSystemFailure(*events_, kind, caption, text, error);
}

void RunContext::TellRefusal(const char* caption, const std::string& text,
                             const platform::DeviceRefusal& refusal) {
  ShowBox(caption, text);
  events_->Failed({FailureKind::OpenFile, refusal.error, refusal});
}

void TellSystemFailure(RunEvents& events, FailureKind kind, const char* caption,
                       const std::string& text, const platform::SystemError& error) {
  events.ShowBox({caption != nullptr ? caption : "", text});
  events.Failed({kind, error});
}

}  // namespace disktest
