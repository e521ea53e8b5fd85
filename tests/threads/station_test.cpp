// The station's loop over disks that a fake tells as put in and taken out: image files that the
// probe takes as disks. Each disk is tested once while it stays in, again once it went and came
// back; one that is not removable, and those there at the start, are left alone; the signal ends
// it once the tests under way are over.
#include "cli/station_command.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_disk_arrivals.h"
#include "platform/host/machine_host.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using linux_host::DiskChange;
using testing::FakeDisk;

constexpr std::uintmax_t MiB = 1 << 20;

std::size_t FilesStartingWith(const fs::path& folder, const std::string& start) {
  std::size_t count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(start)) ++count;
  }
  return count;
}

// The station on its own thread over disks that arrivals tells; Stop signals it and gives its
// status once the tests under way are over.
class RunningStation {
 public:
  RunningStation(const cli::CliOptions& options, const fs::path& sysBlock)
      : world_{arrivals, sysBlock, platform::MachineHost(), view,
               [this] { return ending_.load(); }},
        station_([this, options] { status_ = cli::RunStation(options, world_); }) {}
  ~RunningStation() {
    if (station_.joinable()) Stop();
  }

  int Stop() {
    ending_ = SIGTERM;
    station_.join();
    return status_;
  }

  testing::FakeDiskArrivals arrivals;
  testing::RecordingStationView view;

 private:
  std::atomic<int> ending_{0};
  cli::StationWorld world_;
  std::atomic<int> status_{-1};
  std::thread station_;
};

TEST(Station, TestsADiskOnceWhileItStaysInAndAgainWhenItComesBack) {
  const testing::ScratchDir dir;
  // The machine's disk, there before the station starts.
  fs::create_directories(dir.Path() / "sys" / "block" / "vda");
  std::ofstream(dir.Path() / "sys" / "block" / "vda" / "size") << "2048\n";
  fs::create_directories(dir.Path() / "json");
  testing::MakeImageOfNoise(dir.Path() / "card.img", 8 * MiB, 9);
  const std::string card = (dir.Path() / "card.img").string();
  const std::string fixed = (dir.Path() / "fixed.img").string();
  testing::MakeSparseImage(fixed, 8 * MiB);
  // What the kernel may tell of a disk that was there before: a change, never a new disk.
  const std::string before = (dir.Path() / "before.img").string();
  testing::MakeSparseImage(before, 8 * MiB);

  cli::CliOptions options;
  options.command = "station";
  options.probe = true;
  options.jsonDir = (dir.Path() / "json").string();
  RunningStation running(options, dir.Path() / "sys" / "block");
  testing::FakeDiskArrivals& arrivals = running.arrivals;
  testing::RecordingStationView& view = running.view;

  arrivals.Tell({DiskChange::Kind::Appeared, FakeDisk("sdb", card, true)});
  // The kernel tells a change more than once.
  arrivals.Tell({DiskChange::Kind::Appeared, FakeDisk("sdb", card, true)});
  arrivals.Tell({DiskChange::Kind::Appeared, FakeDisk("sdc", fixed, false)});
  arrivals.Tell({DiskChange::Kind::Appeared, FakeDisk("vda", before, true)});
  ASSERT_TRUE(view.WaitForDone(1));
  arrivals.Tell({DiskChange::Kind::Gone, FakeDisk("sdb", card, true)});
  arrivals.Tell({DiskChange::Kind::Appeared, FakeDisk("sdb", card, true)});
  ASSERT_TRUE(view.WaitForDone(2));
  const int status = running.Stop();

  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(view.TextsOf("/dev/vda"),
            std::vector<std::string>{"here before the station started: left alone"});
  const std::vector<std::string> fixedTexts = view.TextsOf(fixed);
  ASSERT_EQ(fixedTexts.size(), 1u);
  EXPECT_TRUE(fixedTexts.front().starts_with("left alone: not removable")) << fixedTexts.front();
  EXPECT_EQ(view.TextsOf(before), std::vector<std::string>{});
  std::size_t done = 0;
  for (const std::string& text : view.TextsOf(card)) {
    if (text.starts_with("done ")) {
      EXPECT_EQ(text, "done 0: The device holds what it announces: 8.00 MiB, 8.39 MB.");
      ++done;
    }
  }
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(FilesStartingWith(dir.Path() / "json", "sdb-"), 2u);
}

// A card there at the start, taken out and another put in while the station was not yet
// listening: the kernel's new number for the medium makes it a new disk, where its name alone
// left the new card untested.
TEST(Station, AMediumTheKernelNumbersAnewIsANewDiskEvenUnheardGoingAway) {
  const testing::ScratchDir dir;
  const fs::path sdb = dir.Path() / "sys" / "block" / "sdb";
  fs::create_directories(sdb);
  std::ofstream(sdb / "size") << "2048\n";
  std::ofstream(sdb / "removable") << "1\n";
  std::ofstream(sdb / "diskseq") << "5\n";
  testing::MakeImageOfNoise(dir.Path() / "card.img", 8 * MiB, 3);
  const std::string card = (dir.Path() / "card.img").string();

  cli::CliOptions options;
  options.command = "station";
  options.probe = true;
  RunningStation running(options, dir.Path() / "sys" / "block");
  testing::FakeDiskArrivals& arrivals = running.arrivals;
  testing::RecordingStationView& view = running.view;
  linux_host::DiskFacts same = FakeDisk("sdb", card, true);
  same.sequence = 5;
  linux_host::DiskFacts next = same;
  next.sequence = 6;
  arrivals.Tell({DiskChange::Kind::Appeared, same});
  arrivals.Tell({DiskChange::Kind::Appeared, next});
  ASSERT_TRUE(view.WaitForDone(1));
  const int status = running.Stop();
  EXPECT_EQ(status, 128 + SIGTERM);
  std::size_t done = 0;
  for (const std::string& text : view.TextsOf(card)) done += text.starts_with("done ") ? 1 : 0;
  EXPECT_EQ(done, 1u);
}

}  // namespace
}  // namespace disktest
