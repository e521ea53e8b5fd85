// The signals that end a disktest-cli test: each presses Stop, and the program still writes its
// verdict, JSON and picture, then exits with 128 + the signal's number as the shell does (130 for
// Ctrl-C). A closed stdout costs only what goes there.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "background_process.h"
#include "cli_summary.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::Has;
using testing::ScratchDir;

class CliEndingSignal : public ::testing::TestWithParam<int> {};

// Before, Ctrl-C gave exit status 0 and a JSON that did not say the test was stopped; SIGTERM
// and SIGHUP ended the program with nothing written.
TEST_P(CliEndingSignal, StopsTheTestAndStillWritesTheJson) {
  const int signal = GetParam();
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "image.img", 64 << 20);
  testing::BackgroundProcess program(
      {DISKTEST_CLI, "random", "--target", "image.img", "--request", "64K", "--json"},
      dir.Path(), dir.Path() / "program.log");
  ASSERT_TRUE(testing::PollUntil([&] { return Has(program.Log(), "moved"); }, 60000, 5))
      << program.Log();
  program.Signal(signal);

  EXPECT_EQ(program.WaitForExit(60000), 128 + signal) << program.Log();
  const std::string log = program.Log();
  EXPECT_TRUE(Has(log, "END !")) << log;
  const nlohmann::json summary = testing::SummaryAtTheEndOf(log);
  ASSERT_FALSE(summary.is_null()) << log;
  EXPECT_EQ(summary["stopped"], true);
  EXPECT_EQ(summary["signal"], std::string("SIG") + sigabbrev_np(signal));
  EXPECT_EQ(summary["exit_status"], 128 + signal);
  EXPECT_EQ(summary["run_state"], 3);
  EXPECT_GT(summary["bytes_moved"].get<std::int64_t>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliEndingSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// --seconds presses Stop as well, but it is the run's plan, not an interruption.
TEST(CliStop, SecondsSayStoppedWithExitStatusZero) {
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "image.img", 64 << 20);
  const auto result = testing::RunCliWithJson(
      {DISKTEST_CLI, "random", "--target", "image.img", "--request", "64K", "--seconds", "1"},
      dir.Path());
  EXPECT_EQ(result.process.exitCode, 0) << result.process.err;
  EXPECT_EQ(result.json["stopped"], true);
  EXPECT_TRUE(result.json["signal"].is_null());
  EXPECT_EQ(result.json["left_behind"], false);
}

// Before, the first damaged-block line into a closed pipe ended the program by SIGPIPE: no
// verdict, no picture.
TEST(CliBrokenStdout, TheVerdictAndThePictureAreStillWritten) {
  ScratchDir dir;
  // A check file that lost everything: every block is a line on stdout.
  testing::MakeSparseImage(dir.Path() / "Chkfl.txt", 1 << 20);
  const auto lines = testing::RunProcessWithBrokenStdout({DISKTEST_CLI, "verify"}, dir.Path());
  EXPECT_EQ(lines.exitCode, 1) << lines.err;
  EXPECT_TRUE(Has(lines.err, "verdict:")) << lines.err;

  const auto json = testing::RunProcessWithBrokenStdout(
      {DISKTEST_CLI, "verify", "--json", "--report", "run.svg"}, dir.Path());
  EXPECT_EQ(json.exitCode, 1) << json.err;
  EXPECT_TRUE(Has(json.err, "verdict:")) << json.err;
  EXPECT_TRUE(Has(json.err, "the JSON summary could not be written")) << json.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "run.svg")) << json.err;
}

}  // namespace
}  // namespace disktest
