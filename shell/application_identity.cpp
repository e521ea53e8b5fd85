/*
 * Hands the program's identity to Qt through QApplication's static setters, so it applies to the
 * whole process.
 */
#include "shell/application_identity.h"

#include <QApplication>
#include <QIcon>

namespace disktest::shell {

void DescribeApplication() {
  QApplication::setApplicationName("disktest");
  QApplication::setApplicationVersion(FileVersion);
  QApplication::setDesktopFileName("disktest");
  QApplication::setWindowIcon(QIcon(MainIconResource));
}

}  // namespace disktest::shell
