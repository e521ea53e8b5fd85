// Message boxes of the window program: each a box of its own with an OK button and no owner,
// shown on the UI thread while the thread that asked for it waits for OK. The window stays
// usable meanwhile, and several boxes can be open at once. Each box opens raised and active
// above the window the boxes belong to, and wide enough for its caption.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "core/run_events.h"
#include "shell/ui_thread_queue.h"

class QMessageBox;

namespace disktest::shell {

// The caption of a box without one of its own, as on Windows.
inline constexpr const char* DefaultBoxCaption = "Error";
// What a title bar takes beside its caption: the icon, the buttons and their margins, in pixels.
inline constexpr int TitleBarChromeWidth = 160;

class QtMessageBoxes {
 public:
  // Made on the UI thread, after the application object.
  QtMessageBoxes();

  // Shows box, with DefaultBoxCaption when it has no caption of its own. From a worker: waits
  // until OK is pressed. From the UI thread: runs the events meanwhile, so the window, the timer
  // and other boxes go on working. May be called from several threads at once.
  void Show(const RunBox& box);

  // On the UI thread when the program ends: closes every open box and cuts the boxes off. A
  // thread that waits on a box that was open waits for good; the process is ending. A box
  // queued and not yet open, or asked for later, is not shown, and its caller goes on at once.
  // Comes before the last reference to the boxes can go on another thread.
  void Shutdown();

  // The boxes open now, oldest first; UI thread only.
  std::vector<QMessageBox*> OpenBoxes() const;

  // The window the boxes opened from now on stand above (as its transient windows, so the
  // window system keeps them in front of it), until it goes; UI thread only.
  void BelongTo(QWidget& window);

 private:
  struct Answer;
  void Open(const QString& text, const QString& caption, std::shared_ptr<Answer> answer);

  UiThreadQueue queue_;
  // UI thread only.
  std::vector<QPointer<QMessageBox>> open_;
  QPointer<QWidget> owner_;
};

}  // namespace disktest::shell
