/*
 * Keeps what a run reports in one list per kind of event, all guarded by one mutex, so a worker
 * may report while a test reads. Getters return copies, and the text methods format the recorded
 * numbers only when asked. Only a new box wakes a waiter; other events are just stored. Nothing
 * clears the lists, so runs that share an object add to the same record.
 */
#include "recording_events.h"

#include <algorithm>
#include <chrono>

#include "core/size_text.h"

namespace disktest::testing {

void RecordingEvents::Starting() {
  std::lock_guard lock(mutex_);
  ++starts_;
}

void RecordingEvents::SizeMeasured(std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  sizes_.push_back(bytes);
}

void RecordingEvents::ProgressMade(const ProgressReport& progress) {
  std::lock_guard lock(mutex_);
  progress_.push_back(progress);
}

void RecordingEvents::BlockDamaged(const DamagedBlock& block) {
  std::lock_guard lock(mutex_);
  damage_.push_back(block);
}

void RecordingEvents::Failed(const RunFailure& failure) {
  std::lock_guard lock(mutex_);
  failures_.push_back(failure);
}

void RecordingEvents::ShowBox(const RunBox& box) {
  std::lock_guard lock(mutex_);
  // The caption is replaced when empty, so tests compare against NoCaption and not an empty
  // string.
  boxes_.push_back({box.text, box.caption.empty() ? NoCaption : box.caption});
  // Waiters may be looking for different texts, so all of them are woken to search again.
  shown_.notify_all();
}

void RecordingEvents::Finished(RunStateCode code) {
  std::lock_guard lock(mutex_);
  ends_.push_back(code);
}

int RecordingEvents::Starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

std::vector<std::int64_t> RecordingEvents::Sizes() const {
  std::lock_guard lock(mutex_);
  return sizes_;
}

// The copy lets a test walk the reports while new ones arrive.
std::vector<ProgressReport> RecordingEvents::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

std::vector<DamagedBlock> RecordingEvents::Damage() const {
  std::lock_guard lock(mutex_);
  return damage_;
}

std::vector<RunFailure> RecordingEvents::Failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

std::vector<RunStateCode> RecordingEvents::Ends() const {
  std::lock_guard lock(mutex_);
  return ends_;
}

std::vector<RecordedBox> RecordingEvents::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

bool RecordingEvents::WaitForBox(const std::string& text, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // wait_for releases the mutex while it sleeps, which lets ShowBox add the box. The search also
  // runs before the first sleep, so a box already recorded returns true at once.
  return shown_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(boxes_.begin(), boxes_.end(),
                       [&](const RecordedBox& box) { return box.text == text; });
  });
}

// One line for each damaged block, in the order reported; repeated reports give repeated lines.
std::vector<std::string> RecordingEvents::Lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  for (const DamagedBlock& block : damage_) lines.push_back(DamageLine(block));
  return lines;
}

std::vector<std::string> RecordingEvents::TextHistory(Control edit) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  // Total_Size draws on the measured sizes, the other two on the progress reports. Any other
  // control gives an empty list.
  if (edit == Control::Total_Size) {
    for (const std::int64_t bytes : sizes_) texts.push_back(Grouped(bytes));
  }
  for (const ProgressReport& progress : progress_) {
    // Each report adds a text even when it equals the one before, so the history is as long as the
    // list of reports.
    if (edit == Control::Total_Bytes) texts.push_back(Grouped(progress.bytes));
    if (edit == Control::Speed) texts.push_back(Grouped(progress.bytesPerSecond));
  }
  return texts;
}

std::string RecordingEvents::Text(Control edit) const {
  // The mutex is not taken here because TextHistory takes it, and locking it twice on one thread
  // would deadlock.
  const std::vector<std::string> texts = TextHistory(edit);
  return texts.empty() ? std::string() : texts.back();
}

}  // namespace disktest::testing
