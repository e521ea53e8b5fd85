#include "shell/qt_message_boxes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWindow>
#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace disktest::shell {
namespace {

// A message box sizes itself to its text and allows its caption only 50 pixels beside it, so
// a title bar cut a short text's caption to "D... t". Title bars mostly draw in bold.
void WidenForCaption(QMessageBox& box, const QString& caption) {
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int width = QFontMetrics(titleFont).horizontalAdvance(caption) + TitleBarChromeWidth;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  auto strut = std::make_unique<QSpacerItem>(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  // The layout owns its items.
  grid->addItem(strut.release(), grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

struct QtMessageBoxes::Answer {
  std::mutex mutex;
  std::condition_variable given;
  bool ok = false;
  bool opened = false;

  void Give() {
    std::lock_guard lock(mutex);
    ok = true;
    given.notify_all();
  }
  void Opened() {
    std::lock_guard lock(mutex);
    opened = true;
  }
  void GiveUnlessOpened() {
    std::lock_guard lock(mutex);
    if (opened) return;
    ok = true;
    given.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex);
    given.wait(lock, [this] { return ok; });
  }
};

QtMessageBoxes::QtMessageBoxes() = default;

void QtMessageBoxes::Show(const RunBox& box) {
  const QString boxText = QString::fromUtf8(box.text.c_str());
  const QString boxCaption =
      QString::fromUtf8(box.caption.empty() ? DefaultBoxCaption : box.caption.c_str());
  auto answer = std::make_shared<Answer>();
  if (queue_.OnUiThread()) {
    // The UI thread cannot wait for itself: it runs the events until OK.
    QEventLoop untilOk;
    Open(boxText, boxCaption, answer);
    QObject::connect(open_.back(), &QMessageBox::finished, &untilOk, &QEventLoop::quit);
    untilOk.exec();
    return;
  }
  // A box that the program's end drops before it opens, or that is asked for after the end,
  // was never shown: its caller goes on, so that the program can join it.
  auto unshown = std::shared_ptr<void>(nullptr, [answer](void*) { answer->GiveUnlessOpened(); });
  queue_.Post([this, boxText, boxCaption, answer, unshown = std::move(unshown)] {
    Open(boxText, boxCaption, answer);
  });
  answer->Wait();
}

void QtMessageBoxes::Open(const QString& text, const QString& caption,
                          std::shared_ptr<Answer> answer) {
  answer->Opened();
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  WidenForCaption(*box, caption);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Only the main window's closing ends the program, whatever boxes are open.
  box->setAttribute(Qt::WA_QuitOnClose, false);
  QObject::connect(box.get(), &QMessageBox::finished, [answer] { answer->Give(); });
  std::erase_if(open_, [](const QPointer<QMessageBox>& open) { return open.isNull(); });
  open_.emplace_back(box.get());
  // Without a window it belongs to, a box could open behind the main window when a click there
  // started another test at once.
  if (!owner_.isNull() && owner_->window()->windowHandle() != nullptr) {
    box->winId();
    box->windowHandle()->setTransientParent(owner_->window()->windowHandle());
  }
  // From here on the box deletes itself when it closes.
  QMessageBox& shown = *box.release();
  shown.show();
  shown.raise();
  shown.activateWindow();
}

void QtMessageBoxes::BelongTo(QWidget& window) { owner_ = &window; }

void QtMessageBoxes::Shutdown() {
  queue_.Close();
  for (const QPointer<QMessageBox>& box : open_) {
    if (box.isNull()) continue;
    box->disconnect();  // its waiter is not woken: the process is ending
    box->deleteLater();
  }
  open_.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<QMessageBox*> QtMessageBoxes::OpenBoxes() const {
  std::vector<QMessageBox*> boxes;
  for (const QPointer<QMessageBox>& box : open_) {
    if (!box.isNull() && box->isVisible()) boxes.push_back(box.data());
  }
  return boxes;
}

}  // namespace disktest::shell
