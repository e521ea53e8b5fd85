// disktest-cli's unattended verify (cycle, verify --size) and the restarts it must not request:
// after a signal, and after a verify that could not open or measure the check file. As a boot
// unit either would restart the machine for ever without testing anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"
#include "cli_summary.h"
#include "cycle_test.h"
#include "poll_until.h"
#include "process_runner.h"
#include "small_tmpfs.h"
#include "strace_injection.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::Has;

constexpr const char* RestartRequested = "restarting the machine";
constexpr const char* NothingChecked =
    "restart step: the check file could not be opened or measured; no restart";

using CliHeldRestart = testing::CycleTest;

struct SignalCase {
  const char* name;
  std::vector<std::string> args;  // after the program
  int signal;
};

class CliSignalInVerify : public testing::CycleTest,
                          public ::testing::WithParamInterface<SignalCase> {};

// Before, a Ctrl-C ended the verify and the restart step then found a restart due; SIGTERM and
// SIGHUP ended the program without its verdict or JSON.
TEST_P(CliSignalInVerify, EndsWithoutARestartAndSaysSo) {
  const SignalCase& c = GetParam();
  // Far more than the verify reads before the signal: a sparse file costs nothing.
  testing::MakeSparseImage(CheckFile(), std::uintmax_t{1} << 40);
  std::vector<std::string> args{DISKTEST_CLI};
  args.insert(args.end(), c.args.begin(), c.args.end());
  testing::BackgroundProcess program(args, work_, dir_.Path() / "program.log",
                                     CycleEnvironment());
  // The first progress line: the verify runs.
  ASSERT_TRUE(testing::PollUntil([&] { return Has(program.Log(), "moved"); }, 60000, 5))
      << program.Log();
  program.Signal(c.signal);

  const int exitStatus = program.WaitForExit(60000);
  const std::string log = program.Log();
  EXPECT_EQ(exitStatus, 128 + c.signal) << log;
  EXPECT_FALSE(fs::exists(record_)) << "a restart was requested\n" << log;
  EXPECT_FALSE(Has(log, RestartRequested)) << log;
  const std::string said =
      "restart step: " + std::string("SIG") + sigabbrev_np(c.signal) + " ended the run; no restart";
  EXPECT_TRUE(Has(log, said)) << log;
  EXPECT_TRUE(Has(log, "verdict:")) << log;
  const nlohmann::json summary = testing::SummaryAtTheEndOf(log);
  ASSERT_FALSE(summary.is_null()) << log;
  EXPECT_EQ(summary["stopped"], true);
  EXPECT_EQ(summary["signal"], std::string("SIG") + sigabbrev_np(c.signal));
  EXPECT_EQ(summary["exit_status"], 128 + c.signal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliSignalInVerify,
    ::testing::Values(
        SignalCase{"CycleCtrlC", {"cycle", "--size", "1M", "--json"}, SIGINT},
        SignalCase{"CycleSigterm", {"cycle", "--size", "1M", "--json"}, SIGTERM},
        SignalCase{"CycleSighup", {"cycle", "--size", "1M", "--json"}, SIGHUP},
        SignalCase{"VerifyWithSizeCtrlC", {"verify", "--size", "1M", "--json"}, SIGINT},
        SignalCase{"VerifyWithSizeSigterm", {"verify", "--size", "1M", "--json"}, SIGTERM},
        SignalCase{"VerifyWithSizeSighup", {"verify", "--size", "1M", "--json"}, SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

// A check file the verify cannot open, made in the folder medium, on a file system of the
// test's own where it needs one (kept in mount); the setup skips where the machine does not
// allow it.
struct UnopenableCase {
  const char* name;
  std::function<void(const fs::path& medium, std::unique_ptr<testing::SmallTmpfs>& mount)> make;
  const char* said;  // the reason on stderr
};

class CliUnopenableCheckFile : public testing::CycleTest,
                               public ::testing::WithParamInterface<UnopenableCase> {
 protected:
  fs::path medium_ = work_ / "medium";
  std::unique_ptr<testing::SmallTmpfs> mount_;
};

// Before, "Open File Error !" was followed by the restart step: as a boot unit, a restart loop.
TEST_P(CliUnopenableCheckFile, EndsWithExitOneAndNoRestart) {
  const UnopenableCase& c = GetParam();
  c.make(medium_, mount_);
  if (HasFatalFailure() || IsSkipped()) return;
  for (const char* command : {"cycle", "verify"}) {
    SCOPED_TRACE(command);
    const auto result = testing::RunProcess(
        {DISKTEST_CLI, command, "--size", "1M", "-C", medium_.string()}, work_, 60000,
        CycleEnvironment());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Has(result.err, "Open File Error !")) << result.err;
    EXPECT_TRUE(Has(result.err, c.said)) << result.err;
    EXPECT_FALSE(Has(result.err, RestartRequested)) << result.err;
    EXPECT_FALSE(fs::exists(record_)) << "a restart was requested\n" << result.err;
  }
}

void MakeCheckFile(const fs::path& medium) {
  fs::create_directories(medium);
  std::ofstream(medium / "Chkfl.txt") << std::string(65536, '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliUnopenableCheckFile,
    ::testing::Values(
        // Opened for writing too, as the window opens it: a file without write permission is
        // refused even to root.
        UnopenableCase{"PlantedReadOnlyFile",
                       [](const fs::path& medium, auto&) {
                         MakeCheckFile(medium);
                         fs::permissions(medium / "Chkfl.txt", fs::perms::owner_read |
                                                                   fs::perms::group_read |
                                                                   fs::perms::others_read);
                       },
                       NothingChecked},
        UnopenableCase{"ReadOnlyMedium",
                       [](const fs::path& medium, auto& mount) {
                         mount = std::make_unique<testing::SmallTmpfs>(medium, 1 << 20);
                         if (!mount->Mounted()) GTEST_SKIP() << mount->Problem();
                         MakeCheckFile(medium);
                         ASSERT_EQ(::mount(nullptr, medium.c_str(), nullptr,
                                           MS_REMOUNT | MS_RDONLY, nullptr),
                                   0)
                             << std::strerror(errno);
                       },
                       NothingChecked},
        // Not a file the check file can be: the cycle's write refuses it too, and the cycle ends
        // after a write of no block.
        UnopenableCase{"FifoAtTheName",
                       [](const fs::path& medium, auto&) {
                         fs::create_directories(medium);
                         ASSERT_EQ(::mkfifo((medium / "Chkfl.txt").c_str(), 0644), 0);
                       },
                       "no restart"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size query of the open check file fails (the second stat of it, under strace's fault
// injection). Before, the restart step followed.
TEST_F(CliHeldRestart, ACheckFileThatCannotBeMeasuredIsFollowedByNoRestart) {
  const std::string problem = testing::StraceProblem();
  if (!problem.empty()) GTEST_SKIP() << problem;
  std::ofstream(CheckFile()) << std::string(65536, '\0');
  const testing::Injection injection{dir_.Path() / "strace.log",
                                     {"Chkfl.txt", CheckFile()},
                                     "newfstatat",
                                     "newfstatat:error=EIO:when=2"};
  const auto result = testing::RunProcess(
      testing::UnderStrace(injection, {DISKTEST_CLI, "verify", "--size", "1M"}), work_, 60000,
      CycleEnvironment());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(Has(result.err, "Size of the check file unknown")) << result.err;
  EXPECT_TRUE(Has(result.err, NothingChecked)) << result.err;
  EXPECT_FALSE(fs::exists(record_)) << "a restart was requested\n" << result.err;
}

}  // namespace
}  // namespace disktest
