// disktest --help and --version: answered on stdout without a window. The test gives the
// program a window system that does not exist, so starting Qt would fail the run.
#include <gtest/gtest.h>

#include "process_runner.h"

namespace disktest {
namespace {

using testing::Has;
using testing::ProcessResult;
using testing::RunProcess;

ProcessResult RunWithoutWindowSystem(const std::string& argument) {
  return RunProcess({DISKTEST_WINDOW_PROGRAM, argument}, {}, 60000,
                    {"QT_QPA_PLATFORM=no-such-platform", "DISPLAY=", "WAYLAND_DISPLAY="});
}

TEST(WindowInformation, VersionIsTheProgramsVersion) {
  const ProcessResult version = RunWithoutWindowSystem("--version");
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "disktest 1.5.0\n");
  EXPECT_EQ(version.err, "");
}

TEST(WindowInformation, HelpTellsTheSizeArgument) {
  const ProcessResult help = RunWithoutWindowSystem("--help");
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_TRUE(Has(help.out, "Usage: disktest [/SIZE]\n")) << help.out;
  EXPECT_EQ(help.err, "");
}

// Only the lone word is a request: with anything beside it the line stays the window's.
TEST(WindowInformation, AnythingElseIsTheWindowsCommandLine) {
  const ProcessResult run =
      RunProcess({DISKTEST_WINDOW_PROGRAM, "--version", "x"}, {}, 60000,
                 {"QT_QPA_PLATFORM=no-such-platform", "DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(Has(run.err, "no-such-platform")) << run.err;
}

}  // namespace
}  // namespace disktest
