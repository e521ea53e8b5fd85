// Window operations that a test sets up and reads back; every call is recorded.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/window_operations.h"

namespace disktest::testing {

class RecordingWindow : public WindowOperations {
 public:
  // The window's layout presets: "64K", "1", "8M", "\\.\PHYSICALDRIVE2", nothing checked.
  RecordingWindow();

  void SetComboText(Control combo, std::string text);
  void SetText(Control edit, const std::string& text) override;
  void AppendLine(const std::string& line) override;
  void ClearLines() override;
  void SetEnabled(Control control, bool enabled) override;
  std::string ReadComboText(Control combo, std::size_t maxChars) override;
  bool IsChecked(Control checkBox) override;
  void SetChecked(Control checkBox) override;
  void SetCaption(const std::string& caption) override;

  std::string Text(Control edit) const;
  std::vector<std::string> Lines() const;
  bool Enabled(Control control) const;  // true unless disabled
  std::string Caption() const;
  // Every SetText of one edit, in order.
  std::vector<std::string> TextHistory(Control edit) const;

 private:
  mutable std::mutex mutex_;
  std::map<Control, std::string> combos_;
  std::map<Control, std::vector<std::string>> texts_;
  std::map<Control, bool> enabled_;
  std::map<Control, bool> checked_;
  std::vector<std::string> lines_;
  std::string caption_;
};

}  // namespace disktest::testing
