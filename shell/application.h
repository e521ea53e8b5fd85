// The window program's application object.
#pragma once

#include <QApplication>

namespace disktest::shell {

class Application : public QApplication {
 public:
  // Gives the application its name, version, desktop file and icon. argc must outlive it.
  Application(int& argc, char** argv);

  // Delivers an event. An exception that escapes an event handler is shown like one that
  // escapes the program, and the event loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace disktest::shell
