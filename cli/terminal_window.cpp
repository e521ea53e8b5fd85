#include "cli/terminal_window.h"

#include <string_view>

#include "platform/win_api.h"

namespace disktest::cli {

TerminalWindow::TerminalWindow(std::shared_ptr<TerminalOutput> output)
    : output_(std::move(output)) {}

void TerminalWindow::SetText(Control edit, const std::string& text) {
  std::string size;
  std::string moved;
  {
    std::lock_guard lock(mutex_);
    texts_[edit] = text;
    if (edit != Control::Speed || text.empty()) return;
    size = texts_[Control::Total_Size];
    moved = texts_[Control::Total_Bytes];
  }
  // Speed is the last text of each progress report.
  output_->Progress(size, moved, text);
}

void TerminalWindow::AppendLine(const std::string& line) { output_->Line(line); }

void TerminalWindow::ClearLines() {}

void TerminalWindow::SetEnabled(Control, bool) {}

void TerminalWindow::SetChecked(Control) {}

void TerminalWindow::SetCaption(const std::string&) {}

std::string TerminalWindow::Text(Control edit) const {
  std::lock_guard lock(mutex_);
  const auto it = texts_.find(edit);
  return it == texts_.end() ? std::string() : it->second;
}

void TerminalMessageBoxes::Show(const char* text, const char* caption) {
  // The box follows the failed open at once on the same thread, so the code is still the open's.
  const win::DWORD code = win::GetLastError();
  output_->Box(text, caption);
  if (text == nullptr || std::string_view(text) != "Open File Error !") return;
  if (code == win::ERROR_SUCCESS) return;
  char* reason = nullptr;
  const win::DWORD length = win::FormatMessageA(
      win::FORMAT_MESSAGE_ALLOCATE_BUFFER | win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
      win::LANG_USER_DEFAULT, reinterpret_cast<char*>(&reason), 0, nullptr);
  std::string why = length > 0 && reason != nullptr ? std::string(reason, length)
                                                    : "system error " + std::to_string(code);
  if (reason != nullptr) win::LocalFree(reason);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  output_->Note("disktest-cli: the file could not be opened: " + why);
}

}  // namespace disktest::cli
