#include "shell/application.h"

#include <exception>

#include "shell/application_identity.h"
#include "shell/program_entry.h"

namespace disktest::shell {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  DescribeApplication();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  // Qt cannot carry an exception through its event loop; it stops here and is shown.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowException(QString());
  }
  return false;
}

}  // namespace disktest::shell
