/*
 * Sits between a running test and its window as a RunEvents of its own. Size, speed, damage and
 * box events are first noted as texts in shown_, then passed to window_; the other events are only
 * passed on. One mutex guards all the notes, and it is released before window_ is called, so a
 * slow window never holds up a reader. The getters return copies made under that mutex and can be
 * called while events still arrive.
 */
#include "shell/shown_run.h"

#include <algorithm>

#include "cli/terminal_output.h"
#include "core/size_text.h"

namespace disktest::shell {

ShownRun::ShownRun(std::shared_ptr<RunEvents> window) : window_(std::move(window)) {}

void ShownRun::Starting() { window_->Starting(); }

void ShownRun::SizeMeasured(std::int64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    shown_.totalSize = Grouped(bytes);
  }
  window_->SizeMeasured(bytes);
}

void ShownRun::ProgressMade(const ProgressReport& progress) {
  {
    std::lock_guard lock(mutex_);
    shown_.speed = Grouped(progress.bytesPerSecond);
  }
  window_->ProgressMade(progress);
}

// The same lines and boxes, kept to the same limits, as disktest-cli's summary keeps.
void ShownRun::BlockDamaged(const DamagedBlock& block) {
  {
    std::lock_guard lock(mutex_);
    // Counts every damaged block, also those past the limit, whose lines are not kept.
    ++shown_.lineCount;
    if (shown_.lines.size() < cli::KeptLinesMaximum) shown_.lines.push_back(DamageLine(block));
  }
  window_->BlockDamaged(block);
}

void ShownRun::Failed(const RunFailure& failure) { window_->Failed(failure); }

void ShownRun::ShowBox(const RunBox& box) {
  {
    std::lock_guard lock(mutex_);
    std::string text = box.text;
    // System texts end with a line break of their own, which the summary leaves out.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Boxes with equal caption and trimmed text share one entry: the same box shown three times
    // gives one entry in boxCounts with count 3, but up to three entries in boxes.
    const auto counted =
        std::find_if(shown_.boxCounts.begin(), shown_.boxCounts.end(), [&](const CountedBox& c) {
          return c.caption == box.caption && c.text == text;
        });
    if (counted != shown_.boxCounts.end()) {
      ++counted->count;
    } else {
      shown_.boxCounts.push_back({box.caption, text, 1});
    }
    if (shown_.boxes.size() < cli::KeptBoxesMaximum) shown_.boxes.push_back({box.caption, text, 0});
  }
  window_->ShowBox(box);
}

void ShownRun::Finished(RunStateCode code) { window_->Finished(code); }

void ShownRun::NoteStopped() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

void ShownRun::NoteInterval(const IntervalSample& sample, const std::string& line) {
  // Both vectors grow under one lock, so index i of one belongs to index i of the other.
  std::lock_guard lock(mutex_);
  intervals_.push_back(sample);
  intervalLines_.push_back(line);
}

ShownTexts ShownRun::Shown(const RunRecord& state) const {
  std::lock_guard lock(mutex_);
  ShownTexts shown = shown_;
  // Read from the live record at the time of the call, so these two are final only once the test
  // has ended.
  shown.runState = state.RunState.load();
  shown.totalBytes = state.TotalBytes.load();
  return shown;
}

bool ShownRun::Stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

std::vector<IntervalSample> ShownRun::Intervals() const {
  std::lock_guard lock(mutex_);
  return intervals_;
}

std::vector<std::string> ShownRun::IntervalLines() const {
  std::lock_guard lock(mutex_);
  return intervalLines_;
}

}  // namespace disktest::shell
