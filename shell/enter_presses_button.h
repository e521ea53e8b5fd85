// Enter and Return press the push button that has the focus, as on the window's original
// platform; Qt's push buttons outside a dialog take only Space.
#pragma once

#include <QObject>

namespace disktest::shell {

class EnterPressesButton : public QObject {
  Q_OBJECT

 public:
  // Filters the key presses of each push button it is installed on (installEventFilter).
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace disktest::shell
