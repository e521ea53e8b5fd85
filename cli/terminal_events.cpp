/*
 * Turns a test's events into terminal text: numbers are grouped, failures put into words, and the
 * result handed to the shared TerminalOutput. The latest counter texts are also kept under a
 * mutex, so another thread can read them while the worker reports.
 */
#include "cli/terminal_events.h"

#include "core/size_text.h"
#include "platform/system_error.h"

namespace disktest::cli {

TerminalEvents::TerminalEvents(std::shared_ptr<TerminalOutput> output)
    : output_(std::move(output)) {}

void TerminalEvents::Starting() {
  std::lock_guard lock(mutex_);
  speed_.clear();
  totalBytes_.clear();
  totalSize_.clear();
}

void TerminalEvents::SizeMeasured(std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  totalSize_ = Grouped(bytes);
}

void TerminalEvents::ProgressMade(const ProgressReport& progress) {
  const std::string moved = Grouped(progress.bytes);
  const std::string speed = Grouped(progress.bytesPerSecond);
  // The size comes from an earlier SizeMeasured, so it is copied out under the lock and is empty
  // if none was told. Printing waits until the lock is released, so readers of the texts are not
  // held up by the terminal.
  std::string size;
  {
    std::lock_guard lock(mutex_);
    totalBytes_ = moved;
    speed_ = speed;
    size = totalSize_;
  }
  output_->Progress(size, moved, speed);
}

void TerminalEvents::BlockDamaged(const DamagedBlock& block) { output_->Line(DamageLine(block)); }

void TerminalEvents::Failed(const RunFailure& failure) {
  // A refusal has its own text and goes first. Of the other failures, just a failed open with a
  // known error kind gets a note here.
  if (failure.refusal) {
    output_->Note("disktest-cli: " + platform::RefusalText(*failure.refusal));
    return;
  }
  if (failure.kind != FailureKind::OpenFile || failure.error.kind == platform::ErrorKind::None) {
    return;
  }
  // Every kind has a text.
  std::string why = platform::KindText(failure.error.kind);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  output_->Note("disktest-cli: the file could not be opened: " + why);
}

void TerminalEvents::ShowBox(const RunBox& box) {
  // A null caption makes Box print the text alone, without a leading colon.
  output_->Box(box.text.c_str(), box.caption.empty() ? nullptr : box.caption.c_str());
}

void TerminalEvents::Finished(RunStateCode) {}

std::string TerminalEvents::TotalSizeText() const {
  std::lock_guard lock(mutex_);
  return totalSize_;
}

std::string TerminalEvents::TotalBytesText() const {
  std::lock_guard lock(mutex_);
  return totalBytes_;
}

std::string TerminalEvents::SpeedText() const {
  std::lock_guard lock(mutex_);
  return speed_;
}

}  // namespace disktest::cli
