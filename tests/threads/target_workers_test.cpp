// What both target workers do with a target they cannot open or measure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device_folders.h"
#include "platform/linux/linux_host.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "worker_harness.h"
#include "workers/random_read_worker.h"
#include "workers/trace_log.h"
#include "workers/trace_replay_worker.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::blockReleased;
using testing::NoCaption;
using testing::NotingRelease;
using testing::RecordedBox;
using testing::RecordingEvents;
using testing::DriveLetterEntries;
using testing::ScratchDir;

// The two workers store different RunState values when they finish, so each case carries the one
// its own worker must leave.
struct WorkerCase {
  const char* name;
  Worker worker;
  RunStateCode endCode;
};

// The target text goes unchanged into the settings. The box is the first of the two that must
// appear; the second is END ! in each case.
struct BadTargetCase {
  const char* what;
  std::string target;
  const char* box;
};

class BadTargetTest : public ::testing::TestWithParam<std::tuple<WorkerCase, BadTargetCase>> {};

TEST_P(BadTargetTest, ShowsItsBoxThenEndsAsUsual) {
  const auto& [worker, bad] = GetParam();
  // The relative names below must land in the scratch folder, so it has to exist before the first
  // file is made.
  ScratchDir dir;
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  fs::create_directory("folder");
  std::ofstream("read-only.img") << std::string(100000, 'x');
  // The file stays readable, so the open error expected for it depends on the worker asking for
  // write access.
  fs::permissions("read-only.img", fs::perms::owner_read);
  // Files whose names hold the device namespace: Linux allows "\\" and ":" in a name.
  std::ofstream("image\\\\.\\drive") << std::string(100000, 'x');
  // Only P gets a link below, so the letter in this name stays unknown.
  std::ofstream("image\\\\.\\Q:") << std::string(100000, 'x');
  const DriveLetterEntries letters(dir.Path() / "dosdevices");
  fs::create_directory("p-drive");
  std::ofstream("p-drive/KUBTEST.IMG") << std::string(100000, 'x');
  letters.LinkMount('P', dir.Path() / "p-drive");
  // The replay worker needs its log before it opens the target; without one it would stop at the
  // log's own box. Eight zero bytes make one record: sector 0, length 0.
  std::ofstream(TraceLogName, std::ios::binary) << std::string(8, '\0');
  SettingsTexts texts = testing::PresetTexts();
  texts.target = bad.target;
  texts.requestSize = "4K";
  // The flag outlives a test case, so a true left by an earlier one would satisfy the last check
  // without this reset.
  blockReleased = false;

  RunSettings settings = testing::SettingsOfTexts(texts);
  settings.Host = std::make_shared<linux_host::LinuxHost>(
      platform::MachinePlaces{.driveLetterFolder = letters.Folder()});
  ASSERT_TRUE(testing::RunToEnd(state, events, std::move(settings), worker.worker));
  // Comparing the whole list also catches a repeated box and fixes the order: the error first,
  // then the end.
  EXPECT_EQ(events->Boxes(), (std::vector<RecordedBox>{{bad.box, NoCaption}, {"END !", NoCaption}}))
      << worker.name << ", " << bad.what;
  EXPECT_EQ(state.RunState.load(), worker.endCode);
  EXPECT_TRUE(blockReleased);
}

// The last three targets do open: they are ordinary files whose names make the worker ask for a
// device's size, and that query is what fails.
INSTANTIATE_TEST_SUITE_P(
    Table, BadTargetTest,
    ::testing::Combine(
        ::testing::Values(WorkerCase{"random read", NotingRelease<RandomReadWorker>, RandomDone},
                          WorkerCase{"trace replay", NotingRelease<TraceReplayWorker>, ReplayDone}),
        ::testing::Values(
            BadTargetCase{"empty path", "", "Open File Error !"},
            BadTargetCase{"missing file", "missing.img", "Open File Error !"},
            BadTargetCase{"directory", "folder", "Open File Error !"},
            BadTargetCase{"read-only file", "read-only.img", "Open File Error !"},
            BadTargetCase{"path of 300 characters", std::string(300, 'p'), "Open File Error !"},
            BadTargetCase{"missing device", "\\\\.\\no-such-device", "Open File Error !"},
            BadTargetCase{"missing drive letter", "\\\\.\\Q:", "Open File Error !"},
            BadTargetCase{"file counted as a drive", "image\\\\.\\drive",
                          "Get PHYSICALDRIVE Size Error!"},
            // Before, the prefix sent the name to /dev/P:/KUBTEST.IMG, which cannot be opened.
            BadTargetCase{"file of a drive letter behind the device namespace",
                          "\\\\.\\P:\\KUBTEST.IMG", "Get PHYSICALDRIVE Size Error!"},
            BadTargetCase{"file counted as a volume of an unknown letter",
                          "image\\\\.\\Q:", "Get PHYSICALVOLUME Size Error!"})));

}  // namespace
}  // namespace disktest
