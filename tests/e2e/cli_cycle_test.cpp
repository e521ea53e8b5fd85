// disktest-cli cycle: the unattended cycle, run twice over one directory as after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cycle_test.h"
#include "file_contents.h"
#include "core/instance_count.h"
#include "platform/linux/linux_host.h"
#include "process_runner.h"
#include "shutdown_capability.h"

namespace disktest {
namespace {

using testing::FileContents;
using testing::Has;
using testing::ProcessResult;
using testing::RunProcess;

// Runs the cycle command under the CycleTest fixture and checks its stderr, its exit status and
// whether the file record_ appears, which is the evidence that a restart was requested. Runs in
// one test share the work directory, so a check file left by one cycle decides whether the next
// writes or only verifies. Tests that expect no request either pass --no-restart or set up a
// condition that holds the restart back.
constexpr const char* dueNotRequested =
    "restart step: no other instance is counted; a restart is due but not requested "
    "(--no-restart)";

// Each cycle counts in a runtime directory of its own and records restarts next to it.
class CliCycle : public testing::CycleTest {
 protected:
  // Puts the extra arguments after the subcommand. The program is always the first argument, so a
  // test that needs a launcher in front of it builds its own command line.
  ProcessResult Cycle(std::vector<std::string> extra) {
    std::vector<std::string> args{DISKTEST_CLI, "cycle"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(args, work_, 120000, CycleEnvironment());
  }
};

TEST_F(CliCycle, WritesThenVerifiesUnbufferedThenVerifiesTheExistingFileThroughTheCache) {
  const auto first = Cycle({"--size", "4M", "--no-restart"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // Damage lines go to stdout, so an undamaged run leaves it empty.
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(std::filesystem::file_size(CheckFile()), 4u << 20);
  const auto writeEnd = first.err.find("Disk Write Test: END !");
  const auto verifyStart =
      first.err.find("cycle: verifying the check file without the system cache");
  const auto verifyEnd = first.err.find("Disk Read Test: END !");
  const auto decision = first.err.find(dueNotRequested);
  ASSERT_NE(writeEnd, std::string::npos) << first.err;
  ASSERT_NE(verifyStart, std::string::npos) << first.err;
  ASSERT_NE(decision, std::string::npos) << first.err;
  EXPECT_LT(writeEnd, verifyStart);
  // The restart decision is printed before the verify's end line, not after it.
  EXPECT_LT(decision, verifyEnd);
  EXPECT_FALSE(std::filesystem::exists(record_)) << "--no-restart requested a restart";

  const std::string written = FileContents(CheckFile());
  // The check file now exists, so this cycle skips the write and reads through the cache.
  const auto second = Cycle({"--size", "4M", "--no-restart"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_FALSE(Has(second.err, "Disk Write Test")) << second.err;
  EXPECT_TRUE(Has(second.err, "cycle: verifying the check file through the system cache"));
  EXPECT_TRUE(Has(second.err, dueNotRequested)) << second.err;
  EXPECT_EQ(FileContents(CheckFile()), written) << "the verify changed the check file";
  EXPECT_FALSE(std::filesystem::exists(record_));
}

struct CapabilityCase {
  const char* name;
  bool holdsShutdownCapability;
};

// The parameter interface is mixed in on its own because CliCycle already brings in the gtest base
// class; TestWithParam would add a second one.
class CliCycleCapability : public CliCycle,
                           public ::testing::WithParamInterface<CapabilityCase> {};

// The capability is given or taken through setpriv, never asked of the program: without
// CAP_SYS_BOOT the privilege step shows its box first, and a box is a reported failure.
TEST_P(CliCycleCapability, TheSoleInstanceRequestsTheRestartWithoutNoRestart) {
  const bool holds = GetParam().holdsShutdownCapability;
  // Only the case that grants the capability can be skipped; the case that takes it away runs
  // everywhere.
  if (holds && !testing::CanGrantShutdownCapability()) {
    GTEST_SKIP() << "this test's user cannot grant CAP_SYS_BOOT (it is not root, or the "
                    "machine's container withholds the capability)";
  }
  const std::vector<std::string> args = testing::Prefixed(
      holds ? testing::WithShutdownCapability() : testing::WithoutShutdownCapability(),
      {DISKTEST_CLI, "cycle", "--size", "1M"});
  const auto result = RunProcess(args, work_, 120000, CycleEnvironment());
  EXPECT_TRUE(Has(result.err, "restart step: no other instance is counted; restarting the machine"))
      << result.err;
  // The request is recorded in both cases. Without the capability the run still gets this far, but
  // shows the privilege message and exits with 1.
  EXPECT_EQ(FileContents(record_), "restart requested\n");
  const char* const notAssigned =
      "Not all privileges or groups referenced are assigned to the caller.";
  EXPECT_EQ(result.exitCode, holds ? 0 : 1) << result.err;
  EXPECT_EQ(Has(result.err, notAssigned), !holds) << result.err;
}

// The case names become test name suffixes, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(, CliCycleCapability,
                         ::testing::Values(CapabilityCase{"WithCapSysBoot", true},
                                           CapabilityCase{"WithoutCapSysBoot", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliCycle, ACountedInstanceElsewhereHoldsTheRestartBack) {
  // This host counts in the same runtime directory the child process is given, which is how the
  // child sees the instance. Both objects stay in scope until the cycle has returned.
  linux_host::LinuxHost host({.postsFolders = {runtime_.string()}});
  const CountedInstance other(host);
  ASSERT_TRUE(other.Count().accepted);
  const auto result = Cycle({"--size", "1M"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.err, "restart step: another instance is counted; no restart"))
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(CliCycle, ADamagedFileIsListedAndTheRestartStepStillRuns) {
  ASSERT_EQ(Cycle({"--size", "256K", "--no-restart"}).exitCode, 0);
  {
    // Opening for in and out keeps the existing contents, where out alone would truncate the file.
    // The inner scope closes the stream, so the byte is on file before the next cycle reads it.
    std::fstream file(CheckFile(), std::ios::binary | std::ios::in | std::ios::out);
    // This is the second word of the second 64K block, whose words all hold 2. Replacing its low
    // byte makes it 7F, so the line expected below pairs the block's start, 65,536 with 2, with
    // the damaged word, 65,540 with 7F.
    file.seekp(65536 + 4);
    file.put('\x7f');
  }
  const auto result = Cycle({"--size", "256K", "--no-restart"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "FileBuff Error At: 65,536(00000002) 65,540(0000007F)\n");
  EXPECT_TRUE(Has(result.err, "Disk Test: Test Read Error")) << result.err;
  EXPECT_TRUE(Has(result.err, dueNotRequested)) << result.err;
}

TEST_F(CliCycle, AWriteOfNoBlockEndsTheCycleThere) {
  // 1000 bytes is less than one 64K block, so no whole block fits. --no-restart is left out so
  // that the missing record shows the cycle itself stopped short of a request.
  const auto result = Cycle({"--size", "1000"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.err, "cycle: the write wrote no block; no verify and no restart follow"))
      << result.err;
  EXPECT_FALSE(Has(result.err, "Disk Read Test"));
  EXPECT_FALSE(Has(result.err, "restart step"));
  EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(CliCycle, NeedsASize) {
  // A missing size and a size of 0 are both bad usage, refused before a check file is made.
  EXPECT_EQ(Cycle({}).exitCode, 2);
  EXPECT_EQ(Cycle({"--size", "0"}).exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(CheckFile()));
}

}  // namespace
}  // namespace disktest
