// disktest-cli check: the write and the verify from the medium in one command.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "background_process.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::BackgroundProcess;
using testing::Has;
using testing::PollUntil;
using testing::RunProcess;
using testing::ScratchDir;

// Runs the check command as a child process and judges it from outside: exit status, the order of
// texts on stderr, the JSON on stdout and the files it leaves. Two tests wait for the command to
// finish. The last keeps it in the background, waits until the check file has grown, then signals
// it. Each test works in a scratch directory of its own, so a Chkfl.txt found there comes from
// that test's run.
TEST(CliCheck, WritesVerifiesFromTheMediumAndLeadsTheVerdictWithTheBottomLine) {
  const ScratchDir dir;
  const auto check = RunProcess({DISKTEST_CLI, "check", "--size", "1M", "--json"}, dir.Path());
  EXPECT_EQ(check.exitCode, 0) << check.err;
  const auto write = check.err.find("Disk Write Test: END !");
  const auto verify = check.err.find("Disk Read Test: END !");
  // The leading newline pins the text to the start of a line, and the verdict must follow
  // directly. 1,048,576 bytes in 16 blocks makes 65,536 bytes a block when no --block is given.
  const auto bottom = check.err.find(
      "\nbottom line: no damage: all 1,048,576 bytes (1.00 MiB, 1.05 MB) checked came back as "
      "written\nverdict: 1,048,576 bytes (16 blocks) checked, 1,048,576 bytes (16 blocks) OK\n");
  // A text that is not found gives npos, the largest size_t, which would pass as the later side of
  // the comparisons below, so absence has to end the test first.
  ASSERT_NE(write, std::string::npos) << check.err;
  ASSERT_NE(verify, std::string::npos) << check.err;
  ASSERT_NE(bottom, std::string::npos) << check.err;
  EXPECT_LT(write, verify);
  EXPECT_LT(verify, bottom);
  // Read past the cache where the file system lets it, else after its pages were dropped.
  const bool unbuffered =
      Has(check.err, "check: verifying the check file without the system cache\n");
  EXPECT_TRUE(unbuffered || Has(check.err, "its pages dropped first\n")) << check.err;
  EXPECT_FALSE(Has(check.err, "Test Read Error")) << "the size made the verify unattended";
  EXPECT_FALSE(Has(check.err, "restart step")) << check.err;

  const auto summary = nlohmann::json::parse(check.out);
  EXPECT_EQ(summary["command"], "check");
  EXPECT_EQ(summary["exit_status"], 0);
  EXPECT_EQ(summary["damage"]["ok_bytes"], 1 << 20);
  // The JSON has to name the same way of reading that stderr announced, whichever one the file
  // system allowed.
  EXPECT_EQ(summary["settings"]["verify_reads"], unbuffered ? "unbuffered" : "cached");
  EXPECT_EQ(summary["second_offsets"].size(), summary["seconds"].size());
  EXPECT_EQ(fs::file_size(dir.Path() / "Chkfl.txt"), 1u << 20);
}

TEST(CliCheck, DrawsItsRunAndIsInTheHelp) {
  const ScratchDir dir;
  const auto check =
      RunProcess({DISKTEST_CLI, "check", "--size", "256K", "--report", "run.png"}, dir.Path());
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_GT(fs::file_size(dir.Path() / "run.png"), 0u);
  const auto help = RunProcess({DISKTEST_CLI, "--help"}, dir.Path());
  EXPECT_TRUE(Has(help.out, "check")) << help.out;
}

// Ctrl-C presses Stop: the write ends where it stands, no verify follows, and the exit status
// is the shell's for Ctrl-C; no restart step is spoken of, as check has none.
TEST(CliCheck, CtrlCDuringTheWriteStopsItWithoutAVerify) {
  const ScratchDir dir;
  const fs::path checkFile = dir.Path() / "Chkfl.txt";
  // 100G in 4K blocks written through is far from finished when the signal arrives, so the signal
  // lands inside the write.
  BackgroundProcess check({DISKTEST_CLI, "check", "--size", "100G", "--block", "4K",
                           "--write-through", "--seconds", "100"},
                          dir.Path(), dir.Path() / "check.log");
  ASSERT_TRUE(PollUntil([&] {
    std::error_code error;
    // Until the file exists, file_size sets error and returns the largest value, which passes the
    // size comparison; only !error keeps the poll waiting.
    return fs::file_size(checkFile, error) >= 4096 && !error;
  })) << check.Log();
  check.Signal(SIGINT);
  // 130 is 128 plus SIGINT's number, 2.
  EXPECT_EQ(check.WaitForExit(), 130) << check.Log();
  EXPECT_TRUE(Has(check.Log(), "Disk Write Test: END !")) << check.Log();
  EXPECT_FALSE(Has(check.Log(), "Disk Read Test")) << check.Log();
  EXPECT_FALSE(Has(check.Log(), "bottom line")) << check.Log();
  EXPECT_FALSE(Has(check.Log(), "restart step")) << check.Log();
}

}  // namespace
}  // namespace disktest
