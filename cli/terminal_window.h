// The window operations on the terminal: the list's lines go to the terminal, the counters'
// texts are kept for the summary.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cli/terminal_output.h"
#include "core/window_operations.h"
#include "platform/message_box.h"

namespace disktest::cli {

class TerminalWindow : public WindowOperations {
 public:
  explicit TerminalWindow(std::shared_ptr<TerminalOutput> output);

  void SetText(Control edit, const std::string& text) override;
  void AppendLine(const std::string& line) override;
  void ClearLines() override;
  void SetEnabled(Control control, bool enabled) override;
  void SetChecked(Control checkBox) override;
  void SetCaption(const std::string& caption) override;

  // The last text of Total_Size, Total_Bytes or Speed.
  std::string Text(Control edit) const;
  // Where the list's lines go; the tests' events go there too.
  const std::shared_ptr<TerminalOutput>& Output() const { return output_; }

 private:
  std::shared_ptr<TerminalOutput> output_;
  mutable std::mutex mutex_;
  std::map<Control, std::string> texts_;
};

// The restart step's message boxes on the terminal: shown on stderr, answered at once.
class TerminalMessageBoxes : public win::MessageBoxPresenter {
 public:
  explicit TerminalMessageBoxes(std::shared_ptr<TerminalOutput> output)
      : output_(std::move(output)) {}
  void Show(const char* text, const char* caption) override;

 private:
  std::shared_ptr<TerminalOutput> output_;
};

}  // namespace disktest::cli
