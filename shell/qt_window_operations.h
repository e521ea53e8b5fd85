// The window operations of the Qt window: each call is carried out on the UI thread, in the
// order the calls were made, until the window is gone.
#pragma once

#include <string>

#include "shell/window_operations.h"
#include "shell/ui_thread_queue.h"

class TFm_DT;

namespace disktest::shell {

class QtWindowOperations : public WindowOperations {
 public:
  // Made by the window, on the UI thread.
  explicit QtWindowOperations(TFm_DT& window);

  // Cuts the operations off from the window, on the UI thread, before the window goes. Later
  // calls, and calls still queued, do nothing. Callers may keep the object as long as they
  // like.
  void Detach();

  void SetText(Control edit, const std::string& text) override;
  void AppendLine(const std::string& line) override;
  void ClearLines() override;
  void SetEnabled(Control control, bool enabled) override;
  void SetChecked(Control checkBox) override;
  void SetCaption(const std::string& caption) override;

 private:
  template <typename Change>
  void Carry(Change change);

  // UI thread only; null once detached.
  TFm_DT* window_;
  UiThreadQueue queue_;
};

}  // namespace disktest::shell
