// The window operations on the terminal: the list's lines go to the terminal, the counters'
// texts are kept for the summary.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cli/terminal_output.h"
#include "core/window_operations.h"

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

}  // namespace disktest::cli
