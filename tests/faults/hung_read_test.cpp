// The real disktest-cli on a medium whose reads never return (the fault file system's hang
// range, as a dying device's reads stay in the kernel): Stop, --seconds and the ending signals
// still end the test within a second or two, the program says that the read did not return, and
// the verdict, the JSON and the exit status are still there. Before, it waited for the read for
// good, whatever was pressed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"
#include "cli_summary.h"
#include "cycle_test.h"
#include "fault_mount.h"
#include "poll_until.h"
#include "process_runner.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::BackgroundProcess;
using testing::FaultMount;
using testing::Has;

constexpr std::uint64_t MiB = 1 << 20;
constexpr const char* Said = "the read under way did not return within 2 seconds of Stop";

struct HungCase {
  const char* name;
  const char* servedName;         // the one file the mount serves
  std::vector<std::string> args;  // after the program; "MOUNT" at the start: the mount's folder
  int signal;                     // sent once the read hangs; 0: --seconds ends the test
  int exitStatus;
};

class HungRead : public testing::CycleTest, public ::testing::WithParamInterface<HungCase> {};

TEST_P(HungRead, EndsWithinTheGraceAndSaysTheReadDidNotReturn) {
  const HungCase& c = GetParam();
  const fs::path mountFolder = dir_.Path() / "mount";
  testing::MakeSparseImage(dir_.Path() / "image", 16 * MiB);
  const FaultMount mount(FAULT_FS, mountFolder,
                         {"--image", (dir_.Path() / "image").string(), "--name", c.servedName,
                          "--capacity", std::to_string(16 * MiB), "--hang",
                          "0+" + std::to_string(16 * MiB)});
  if (!mount.Mounted()) GTEST_SKIP() << mount.Problem();
  testing::WriteTraceLog(work_ / "KubDiskTest.Log", {{0, 4096}, {8, 4096}});

  std::vector<std::string> args{DISKTEST_CLI};
  for (std::string arg : c.args) {
    if (arg.starts_with("MOUNT")) arg.replace(0, 5, mountFolder.string());
    args.push_back(arg);
  }
  args.push_back("--json");
  BackgroundProcess program(args, work_, dir_.Path() / "program.log", CycleEnvironment());
  ASSERT_TRUE(testing::PollUntil([&] { return Has(mount.Log(), "a read hangs"); }, 60000, 5))
      << program.Log();
  if (c.signal != 0) program.Signal(c.signal);
  const auto asked = std::chrono::steady_clock::now();

  EXPECT_EQ(program.WaitForExit(60000), c.exitStatus) << program.Log();
  // Stop comes at once after a signal, a second after the start with --seconds 1; the grace is
  // two seconds. The rest is room for a loaded machine, far below a read that waits for good.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15));
  const std::string log = program.Log();
  EXPECT_TRUE(Has(log, Said)) << log;
  const nlohmann::json summary = testing::SummaryAtTheEndOf(log);
  ASSERT_FALSE(summary.is_null()) << log;
  EXPECT_EQ(summary["exit_status"], c.exitStatus);
  EXPECT_EQ(summary["stopped"], true);
  EXPECT_EQ(summary["left_behind"], true);
  EXPECT_FALSE(fs::exists(record_)) << "a restart was requested";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HungRead,
    ::testing::Values(
        HungCase{"RandomStoppedBySeconds", "image.img",
                 {"random", "--target", "MOUNT/image.img", "--request", "4K", "--seconds", "1"},
                 0, 1},
        // Its metrics name the target without waiting on the hung medium for its serial.
        HungCase{"RandomWithMetricsStoppedBySeconds", "image.img",
                 {"random", "--target", "MOUNT/image.img", "--request", "4K", "--seconds", "1",
                  "--metrics", "hung.prom"},
                 0, 1},
        HungCase{"ReplayStoppedByCtrlC", "image.img",
                 {"replay", "--target", "MOUNT/image.img"}, SIGINT, 130},
        HungCase{"RandomStoppedBySigterm", "image.img",
                 {"random", "--target", "MOUNT/image.img", "--request", "4K"}, SIGTERM, 143},
        HungCase{"UnattendedVerifyStoppedBySighup", "Chkfl.txt",
                 {"verify", "--size", "16M", "-C", "MOUNT"}, SIGHUP, 129}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
