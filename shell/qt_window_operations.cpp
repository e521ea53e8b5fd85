/*
 * Brings changes to the window's controls over to the UI thread. The public calls copy their
 * arguments into a lambda and hand it to Carry, which runs it at once on the UI thread and posts
 * it to the queue from a worker. A lambda is given the window and looks its control up only when
 * it runs, so a worker touches no widget. Detach ends this by clearing window_ and closing the
 * queue.
 */
#include "shell/qt_window_operations.h"

#include <QCheckBox>

#include "shell/main_window.h"

namespace disktest::shell {
namespace {

QWidget& ControlWidget(TFm_DT& window, Control control) {
  switch (control) {
    case Control::KUB_BuffSize: return window.KUB_BuffSize;
    case Control::RW_Value_Add: return window.RW_Value_Add;
    case Control::Rand_ReqSize: return window.Rand_ReqSize;
    case Control::RANDOM_ACCESS: return window.RANDOM_ACCESS;
    case Control::WRITE_THROUGH: return window.WRITE_THROUGH;
    case Control::NO_BUFFERING: return window.NO_BUFFERING;
    case Control::Seq_Write: return window.Seq_Write;
    case Control::Seq_Read: return window.Seq_Read;
    case Control::Rand_Read: return window.Rand_Read;
    case Control::Direct_Stream: return window.Direct_Stream;
    case Control::Stop: return window.Stop;
    case Control::File_cbox: return window.File_cbox;
    case Control::ListBox1: return window.ListBox1;
    case Control::Total_Size: return window.Total_Size;
    case Control::Total_Bytes: return window.Total_Bytes;
    case Control::Speed: return window.Speed;
  }
  // Only a value that no case names gets here; a reference must still be returned.
  return window.ListBox1;
}

// Widgets of the wrong kind for an operation are a caller's mistake; such calls change nothing.
template <typename Widget>
Widget* ControlAs(TFm_DT& window, Control control) {
  return qobject_cast<Widget*>(&ControlWidget(window, control));
}

// The length is passed along, so a zero byte inside the text does not cut it short.
QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtWindowOperations::QtWindowOperations(TFm_DT& window) : window_(&window) {}

void QtWindowOperations::Detach() {
  window_ = nullptr;
  queue_.Close();
}

template <typename Change>
void QtWindowOperations::Carry(Change change) {
  if (queue_.OnUiThread()) {
    // Changes that workers posted earlier go first; without this, a direct change would overtake
    // them.
    queue_.RunQueued();
    if (window_ != nullptr) change(*window_);
    return;
  }
  // The call runs only while the queue is open, and the queue closes before this object goes.
  queue_.Post([this, change] {
    // Tested when the change runs, not when it is posted, as Detach may come in between. Both
    // happen on the UI thread, so window_ needs no lock.
    if (window_ != nullptr) change(*window_);
  });
}

void QtWindowOperations::SetText(Control edit, const std::string& text) {
  Carry([edit, text](TFm_DT& window) {
    if (auto* line = ControlAs<QLineEdit>(window, edit)) line->setText(Utf8(text));
  });
}

void QtWindowOperations::AppendLine(const std::string& line) {
  Carry([line](TFm_DT& window) { window.ListBox1.addItem(Utf8(line)); });
}

void QtWindowOperations::ClearLines() {
  Carry([](TFm_DT& window) { window.ListBox1.clear(); });
}

void QtWindowOperations::SetEnabled(Control control, bool enabled) {
  Carry([control, enabled](TFm_DT& window) {
    ControlWidget(window, control).setEnabled(enabled);
  });
}

void QtWindowOperations::SetChecked(Control checkBox) {
  Carry([checkBox](TFm_DT& window) {
    if (auto* box = ControlAs<QCheckBox>(window, checkBox)) box->setChecked(true);
  });
}

void QtWindowOperations::SetCaption(const std::string& caption) {
  Carry([caption](TFm_DT& window) { window.setWindowTitle(Utf8(caption)); });
}

}  // namespace disktest::shell
