// The window tests run in one application object, offscreen unless told otherwise.
#include <gtest/gtest.h>

#include "shell/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  disktest::shell::Application application(argc, argv);
  return RUN_ALL_TESTS();
}
