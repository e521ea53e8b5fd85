/*
 * Routes message boxes to the installed presenter, or to stderr when there is none. One
 * mutex-guarded slot holds the presenter. Installing replaces it, and showing a box copies it out
 * first.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace win {
namespace {

struct PresenterSlot {
  std::mutex mutex;
  std::shared_ptr<MessageBoxPresenter> presenter;
};

// Never destroyed: a detached worker may show its end box while the process exits.
PresenterSlot& Slot() {
  static auto* slot = std::make_unique<PresenterSlot>().release();
  return *slot;
}

}  // namespace

void InstallMessageBoxPresenter(std::shared_ptr<MessageBoxPresenter> presenter) {
  PresenterSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.presenter = std::move(presenter);
}

int MessageBoxA(HANDLE, const char* text, const char* caption, UINT) {
  std::shared_ptr<MessageBoxPresenter> presenter;
  {
    PresenterSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    // The copy keeps the presenter alive if another thread replaces it meanwhile. Show then runs
    // with the mutex released, so an open box holds up neither other boxes nor an install.
    presenter = slot.presenter;
  }
  if (presenter) {
    presenter->Show(text, caption);
  } else if (caption != nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
  return IDOK;
}

}  // namespace win
