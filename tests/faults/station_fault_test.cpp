// disktest-cli station when one card fails under its test, as a card pulled out or dying does:
// that card's run ends with the read or write failure it met and is reported failed, alone; the
// cards before and after it pass. The cards are loop devices over the fault file system.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fault_mount.h"
#include "file_contents.h"
#include "poll_until.h"
#include "strace_injection.h"
#include "scratch_dir.h"
#include "station_process.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FaultMount;
using testing::LoopDevice;
using testing::ScratchDir;
using testing::StationProcess;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t CardBytes = 16 * MiB;

struct FailingCard {
  const char* name;
  std::vector<std::string> args;   // the station's test
  std::string fault;               // the fault file system's option
  const char* failureSaid;         // in the failed card's lines
};

class StationFault : public ::testing::TestWithParam<FailingCard> {};

TEST_P(StationFault, OnlyTheFailingCardFails) {
  const ScratchDir dir;
  const fs::path image = dir.Path() / "medium.img";
  testing::MakeImageOfNoise(image, CardBytes, 3);
  const FaultMount mount(FAULT_FS, dir.Path() / "mount",
                         {"--image", image.string(), "--name", "card.img", "--capacity",
                          std::to_string(CardBytes), GetParam().fault,
                          std::to_string(CardBytes / 2) + "+" + std::to_string(MiB)});
  if (!mount.Mounted() && mount.FuseMissing()) GTEST_SKIP() << mount.Problem();
  ASSERT_TRUE(mount.Mounted()) << mount.Problem();
  testing::MakeSparseImage(dir.Path() / "good.img", CardBytes);
  testing::MakeSparseImage(dir.Path() / "after.img", CardBytes);

  StationProcess station(DISKTEST_CLI, dir.Path(), GetParam().args);
  ASSERT_TRUE(station.Listening()) << station.Log();
  const LoopDevice* good = station.PutIn(dir.Path() / "good.img");
  if (good == nullptr && station.LoopMissing()) GTEST_SKIP() << station.Problem();
  ASSERT_NE(good, nullptr) << station.Problem();
  const LoopDevice* failing =
      station.PutIn(mount.Folder() / "card.img", testing::LoopCaching::Direct);
  ASSERT_NE(failing, nullptr) << station.Problem();
  const LoopDevice* after = station.PutIn(dir.Path() / "after.img");
  ASSERT_NE(after, nullptr) << station.Problem();

  EXPECT_TRUE(station.LinesOf(good->Path()).back().starts_with("passed: ")) << station.Log();
  EXPECT_TRUE(station.LinesOf(after->Path()).back().starts_with("passed: ")) << station.Log();
  const std::vector<std::string> lines = station.LinesOf(failing->Path());
  EXPECT_TRUE(lines.back().starts_with("FAILED: ")) << station.Log();
  std::string said;
  for (const std::string& line : lines) said += line + "\n";
  EXPECT_NE(said.find(GetParam().failureSaid), std::string::npos) << said;
  EXPECT_EQ(station.EndWith(SIGTERM), 128 + SIGTERM) << station.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cards, StationFault,
    ::testing::Values(
        FailingCard{"ProbeMeetsUnreadableBlocks", {"--probe"}, "--read-error", "unreadable"},
        FailingCard{"CheckMeetsAFailedWrite", {"--check", "--destructive"}, "--write-error",
                    "Write Error"},
        FailingCard{"CheckMeetsAFailedRead", {"--check", "--destructive"}, "--read-error",
                    "Read Error"}),
    [](const ::testing::TestParamInfo<FailingCard>& info) { return info.param.name; });

// A card whose read never returns, as a dying one's: Ctrl-C still ends the station, which leaves
// the stuck read to the kernel after the grace and says so.
TEST(StationHang, ACardWhoseReadNeverReturnsDoesNotHoldCtrlC) {
  const ScratchDir dir;
  const fs::path image = dir.Path() / "medium.img";
  testing::MakeImageOfNoise(image, CardBytes, 3);
  auto mount = std::make_unique<FaultMount>(
      FAULT_FS, dir.Path() / "mount",
      std::vector<std::string>{"--image", image.string(), "--name", "card.img", "--capacity",
                               std::to_string(CardBytes), "--hang",
                               std::to_string(CardBytes / 2) + "+" + std::to_string(MiB)});
  if (!mount->Mounted() && mount->FuseMissing()) GTEST_SKIP() << mount->Problem();
  ASSERT_TRUE(mount->Mounted()) << mount->Problem();
  StationProcess station(DISKTEST_CLI, dir.Path(), {"--check", "--destructive"});
  ASSERT_TRUE(station.Listening()) << station.Log();
  const LoopDevice* card =
      station.Attach(mount->Folder() / "card.img", testing::LoopCaching::Direct);
  if (card == nullptr && station.LoopMissing()) GTEST_SKIP() << station.Problem();
  ASSERT_NE(card, nullptr) << station.Problem();
  ASSERT_TRUE(testing::PollUntil([&] { return mount->Log().find("a read hangs") !=
                                              std::string::npos; }, 60000, 5))
      << station.Log();
  station.Signal(SIGINT);
  EXPECT_TRUE(station.WaitForText("[" + card->Path() +
                                  "] the read or write under way did not return after Stop"))
      << station.Log();
  // The kernel ends the program only once the read it waits for gives up.
  mount.reset();
  EXPECT_EQ(station.WaitForExit(), 130) << station.Log();
}

// Ctrl-C in the middle of a probe, held there by strace: the station ends with 130 once that
// probe has stopped and put every block back.
TEST(StationStop, CtrlCInTheMiddleOfAProbeEndsItWithEveryBlockBack) {
  if (const std::string problem = testing::StraceProblem(); !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  const ScratchDir dir;
  const fs::path card = dir.Path() / "card.img";
  testing::MakeImageOfNoise(card, CardBytes, 4);
  const std::string before = testing::FileContents(card);
  // The probe's writes, of its undo file and of the card, are the station's only pwrite64s.
  const testing::Injection stop{dir.Path() / "strace.log", {}, "pwrite64",
                                "pwrite64:signal=SIGSTOP:when=4"};
  StationProcess station(DISKTEST_CLI, dir.Path(), {"--probe"},
                         testing::UnderStrace(stop, {}));
  ASSERT_TRUE(station.Listening()) << station.Log();
  const LoopDevice* loop = station.Attach(card);
  if (loop == nullptr && station.LoopMissing()) GTEST_SKIP() << station.Problem();
  ASSERT_NE(loop, nullptr) << station.Problem();
  const pid_t stopped = testing::WaitForInjectedStop(dir.Path() / "strace.log");
  ASSERT_GT(stopped, 0) << station.Log();
  ASSERT_EQ(::kill(stopped, SIGINT), 0);
  ASSERT_EQ(::kill(stopped, SIGCONT), 0);
  EXPECT_EQ(station.WaitForExit(), 130) << station.Log();
  const std::vector<std::string> lines = station.LinesOf(loop->Path());
  ASSERT_FALSE(lines.empty()) << station.Log();
  EXPECT_EQ(lines.back(), "stopped: cannot probe: it was stopped by SIGINT") << station.Log();
  EXPECT_TRUE(testing::FileContents(loop->Path()) == before) << "a block was not put back";
  EXPECT_FALSE(fs::exists(dir.Path() / ("probe-undo-" + loop->Name() + ".bin")));
}

}  // namespace
}  // namespace disktest
