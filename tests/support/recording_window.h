// Window operations whose outputs a test reads back; every text, line, lock and caption is
// recorded.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/window_operations.h"

namespace disktest::testing {

class RecordingWindow : public WindowOperations {
 public:
  void SetText(Control edit, const std::string& text) override;
  void AppendLine(const std::string& line) override;
  void ClearLines() override;
  void SetEnabled(Control control, bool enabled) override;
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
  std::map<Control, std::vector<std::string>> texts_;
  std::map<Control, bool> enabled_;
  std::vector<std::string> lines_;
  std::string caption_;
};

}  // namespace disktest::testing
