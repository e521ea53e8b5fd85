/*
 * Turns Return or Enter on an enabled push button into a click and consumes the key press;
 * anything else returns false and reaches its receiver as usual.
 */
#include "shell/enter_presses_button.h"

#include <QKeyEvent>
#include <QPushButton>

namespace disktest::shell {

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  auto* button = qobject_cast<QPushButton*>(watched);
  if (button == nullptr || !button->isEnabled()) return false;
  button->click();
  return true;
}

}  // namespace disktest::shell
