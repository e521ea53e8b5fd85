// The window tests run in one application object, offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "application_identity.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  disktest::shell::DescribeApplication();
  return RUN_ALL_TESTS();
}
