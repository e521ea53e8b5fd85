// Message boxes of the window program: each a box of its own with an OK button and no owner,
// shown on the UI thread while the thread that asked for it waits for OK. The window stays
// usable meanwhile, and several boxes can be open at once.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "platform/message_box.h"
#include "shell/ui_thread_queue.h"

class QMessageBox;

namespace disktest::shell {

class QtMessageBoxes : public win::MessageBoxPresenter {
 public:
  // Made on the UI thread, after the application object.
  QtMessageBoxes();

  // From a worker: waits until OK is pressed. From the UI thread: runs the events meanwhile,
  // so the window, the timer and other boxes go on working.
  void Show(const char* text, const char* caption) override;

  // On the UI thread when the program ends: closes every open box and cuts the presenter off.
  // A thread that waits on a box that was open waits for good; the process is ending. A box
  // queued and not yet open, or asked for later, is not shown, and its caller goes on at once.
  // Comes before the last reference to the presenter can go on another thread.
  void Shutdown();

  // The boxes open now, oldest first; UI thread only.
  std::vector<QMessageBox*> OpenBoxes() const;

 private:
  struct Answer;
  void Open(const QString& text, const QString& caption, std::shared_ptr<Answer> answer);

  UiThreadQueue queue_;
  // UI thread only.
  std::vector<QPointer<QMessageBox>> open_;
};

// The caption a box shows: its own, or the default one, as on Windows, when it has none.
QString BoxCaption(const char* caption);

}  // namespace disktest::shell
