// What the test logic asks of the window. The window program carries each call out on its UI
// thread; the headless program carries it out on the terminal; tests record the calls.
#pragma once

#include <string>

namespace disktest {

// The controls that the test logic names.
enum class Control {
  KUB_BuffSize,
  RW_Value_Add,
  Rand_ReqSize,
  RANDOM_ACCESS,
  WRITE_THROUGH,
  NO_BUFFERING,
  Seq_Write,
  Seq_Read,
  Rand_Read,
  Direct_Stream,
  Stop,
  File_cbox,
  ListBox1,
  Total_Size,
  Total_Bytes,
  Speed,
};

class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  // Replaces the whole text of Total_Size, Total_Bytes or Speed.
  virtual void SetText(Control edit, const std::string& text) = 0;
  // Appends one line at the end of ListBox1.
  virtual void AppendLine(const std::string& line) = 0;
  // Removes every line of ListBox1.
  virtual void ClearLines() = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual void SetChecked(Control checkBox) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

}  // namespace disktest
