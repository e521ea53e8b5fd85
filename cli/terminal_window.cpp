/*
 * Stands in for the window on a terminal: list lines are passed on to the output, control texts
 * are kept in a map under a mutex, and the purely visual operations do nothing.
 */
#include "cli/terminal_window.h"

namespace disktest::cli {

TerminalWindow::TerminalWindow(std::shared_ptr<TerminalOutput> output)
    : output_(std::move(output)) {}

void TerminalWindow::SetText(Control edit, const std::string& text) {
  std::lock_guard lock(mutex_);
  texts_[edit] = text;
}

void TerminalWindow::AppendLine(const std::string& line) { output_->Line(line); }

void TerminalWindow::ClearLines() {}

void TerminalWindow::SetEnabled(Control, bool) {}

void TerminalWindow::SetChecked(Control) {}

void TerminalWindow::SetCaption(const std::string&) {}

std::string TerminalWindow::Text(Control edit) const {
  std::lock_guard lock(mutex_);
  const auto it = texts_.find(edit);
  // A control never set gives an empty text, and no entry is added.
  return it == texts_.end() ? std::string() : it->second;
}

}  // namespace disktest::cli
