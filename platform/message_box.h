// MessageBoxA and the presenter behind it, for the restart step's boxes (a test shows its own
// through its events). Each running program installs its own presenter: the window's, the
// terminal's, or a test's.
#pragma once

#include <memory>

#include "platform/win_types.h"

namespace win {

class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  // Shows text with an OK button and returns once it is dismissed. A null caption means the
  // default caption, as on Windows. May be called from any thread, several at once.
  virtual void Show(const char* text, const char* caption) = 0;
};

// The caption that a box without one shows.
inline constexpr const char* DefaultMessageBoxCaption = "Error";

// Installs presenter for every later MessageBoxA; null restores the default (stderr).
void InstallMessageBoxPresenter(std::shared_ptr<MessageBoxPresenter> presenter);

// Shows a box through the installed presenter and waits until it is dismissed. owner is ignored:
// every box of the tool has none. Returns IDOK.
int MessageBoxA(HANDLE owner, const char* text, const char* caption, UINT type);

}  // namespace win
