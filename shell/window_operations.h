// What the window's events and buttons ask of its controls, carried out on the UI thread.
#pragma once

#include <string>

namespace disktest {

// The controls that the window's events and buttons name.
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

// The settings controls and test buttons that a test locks from its start until Stop.
inline constexpr Control LockedControls[] = {
    Control::KUB_BuffSize, Control::Rand_ReqSize, Control::RANDOM_ACCESS,
    Control::NO_BUFFERING, Control::WRITE_THROUGH, Control::Seq_Write,
    Control::Seq_Read,     Control::Rand_Read,    Control::Direct_Stream,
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
