/*
 * Stands in for a window by storing what is sent to it, under one mutex, so a worker can write
 * while a test reads. Edits keep their full history, while the enabled state and the caption keep
 * only the last value.
 */
#include "recording_window.h"

namespace disktest::testing {

void RecordingWindow::SetText(Control edit, const std::string& text) {
  std::lock_guard lock(mutex_);
  texts_[edit].push_back(text);
}

void RecordingWindow::AppendLine(const std::string& line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

void RecordingWindow::ClearLines() {
  std::lock_guard lock(mutex_);
  // Lines shown before a clear are gone for the test as well, unlike the texts of an edit.
  lines_.clear();
}

void RecordingWindow::SetEnabled(Control control, bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_[control] = enabled;
}

// Check marks are not recorded, so a test cannot read them back here.
void RecordingWindow::SetChecked(Control) {}

void RecordingWindow::SetCaption(const std::string& caption) {
  std::lock_guard lock(mutex_);
  caption_ = caption;
}

std::string RecordingWindow::Text(Control edit) const {
  std::lock_guard lock(mutex_);
  const auto it = texts_.find(edit);
  // An edit that was never set reads as empty text.
  return it == texts_.end() || it->second.empty() ? std::string() : it->second.back();
}

std::vector<std::string> RecordingWindow::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool RecordingWindow::Enabled(Control control) const {
  std::lock_guard lock(mutex_);
  const auto it = enabled_.find(control);
  // A control nobody has touched counts as enabled; looking it up with find adds no entry to the
  // map.
  return it == enabled_.end() || it->second;
}

std::string RecordingWindow::Caption() const {
  std::lock_guard lock(mutex_);
  return caption_;
}

std::vector<std::string> RecordingWindow::TextHistory(Control edit) const {
  std::lock_guard lock(mutex_);
  const auto it = texts_.find(edit);
  return it == texts_.end() ? std::vector<std::string>() : it->second;
}

}  // namespace disktest::testing
