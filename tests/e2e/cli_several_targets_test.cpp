// disktest-cli with several targets side by side: scratch folders and loop devices over sparse
// images that each test makes (and checks to be its own); the device cases are skipped where the
// machine allows no loop devices.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "background_process.h"
#include "device_guard.h"
#include "file_contents.h"
#include "loop_device.h"
#include "observed_instance_count.h"
#include "platform/instance_posts.h"
#include "platform/linux/linux_host.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::Has;
using testing::LoopDevice;
using testing::RunProcess;
using testing::ScratchDir;

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t deviceBytes = 512 * KiB;

// The JSON summaries in folder, by file name.
std::map<std::string, nlohmann::json> SummariesIn(const fs::path& folder) {
  std::map<std::string, nlohmann::json> summaries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    summaries[entry.path().filename().string()] = nlohmann::json::parse(in);
  }
  return summaries;
}

// The line of the table of verdicts that names target: the last, after the live rows.
std::string VerdictLine(const std::string& out, const std::string& target) {
  std::istringstream lines(out);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    // A terminal ends its lines with a carriage return too.
    if (line.ends_with('\r')) line.pop_back();
    if (line.starts_with(target + " ")) found = line;
  }
  return found;
}

// Overwrites bytes of path at offset with 0x55, as a medium that lost them would give them back.
void Spoil(const fs::path& path, std::int64_t offset, std::int64_t bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  const std::string spoiled(static_cast<std::size_t>(bytes), '\x55');
  file.write(spoiled.data(), bytes);
  ASSERT_TRUE(file.good()) << path;
}

class CliSeveralTargets : public ::testing::Test {
 protected:
  // count folders, and count loop devices when devices.
  void Make(int count, bool devices) {
    for (int i = 0; i < count; ++i) {
      folders_.push_back(dir_.Path() / ("folder" + std::to_string(i)));
      fs::create_directory(folders_.back());
      if (!devices) continue;
      images_.push_back(dir_.Path() / ("device" + std::to_string(i) + ".img"));
      testing::MakeSparseImage(images_.back(), deviceBytes);
      loops_.push_back(std::make_unique<LoopDevice>(images_.back()));
      if (!loops_.back()->Attached() && loops_.back()->LoopMissing()) {
        GTEST_SKIP() << loops_.back()->Problem();
      }
      ASSERT_TRUE(testing::MadeByTheTest(*loops_.back(), images_.back()))
          << loops_.back()->Problem();
    }
  }

  std::vector<std::string> Targets(bool withFolders = true) const {
    std::vector<std::string> args;
    if (withFolders) {
      for (const fs::path& folder : folders_) args.insert(args.end(), {"-C", folder.string()});
    }
    for (const auto& loop : loops_) args.insert(args.end(), {"--target", loop->Path()});
    return args;
  }

  testing::ProcessResult Run(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.begin(), DISKTEST_CLI);
    args.insert(args.end(), more.begin(), more.end());
    return RunProcess(testing::WithTestQueueDepth(args), dir_.Path());
  }

  ScratchDir dir_;
  std::vector<fs::path> folders_;
  std::vector<fs::path> images_;
  std::vector<std::unique_ptr<LoopDevice>> loops_;
};

// The write and the verify of three folders and three devices: a verdict, a summary and an exit
// status each, the program's the worst; the two spoiled between them are named in the table.
TEST_F(CliSeveralTargets, ThreeFoldersAndThreeDevicesGiveSixVerdicts) {
  Make(3, true);
  if (IsSkipped()) return;
  const fs::path written = dir_.Path() / "written";
  const fs::path verified = dir_.Path() / "verified";
  const fs::path pictures = dir_.Path() / "pictures";
  for (const fs::path& folder : {written, verified, pictures}) fs::create_directory(folder);
  const auto write = Run({"write", "--destructive", "--size", "512K", "--json-dir",
                          written.string()},
                         Targets());
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_EQ(SummariesIn(written).size(), 6u);

  Spoil(folders_[1] / "Chkfl.txt", 128 * KiB, 100);
  Spoil(images_[2], 256 * KiB, 4 * KiB);
  const auto verify = Run({"verify", "--json-dir", verified.string(), "--report-dir",
                           pictures.string()},
                          Targets());
  EXPECT_EQ(verify.exitCode, 1) << verify.err;
  for (const auto& loop : loops_) {
    EXPECT_TRUE(fs::is_regular_file(pictures / ("dev-" + loop->Name() + ".svg"))) << loop->Path();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(pictures), fs::directory_iterator()), 6);
  const auto summaries = SummariesIn(verified);
  ASSERT_EQ(summaries.size(), 6u);
  int failed = 0;
  for (const auto& [name, summary] : summaries) {
    EXPECT_EQ(summary["command"], "verify") << name;
    failed += summary["exit_status"] == 1 ? 1 : 0;
  }
  EXPECT_EQ(failed, 2);
  for (const fs::path& folder : folders_) {
    const std::string line = VerdictLine(verify.out, folder.string());
    EXPECT_TRUE(line.ends_with(folder == folders_[1] ? "data lost" : "OK")) << verify.out;
  }
  for (const auto& loop : loops_) {
    const std::string line = VerdictLine(verify.out, loop->Path());
    EXPECT_TRUE(line.ends_with(loop == loops_[2] ? "data lost" : "OK")) << verify.out;
  }
  // Each run's lines name their target.
  EXPECT_TRUE(Has(verify.out, "[" + folders_[1].string() + "] ")) << verify.out;
  EXPECT_TRUE(Has(verify.err, "[" + loops_[2]->Path() + "] bottom line: data lost")) << verify.err;
}

// On a terminal the rows are redrawn in place, one per target; the lines come above them.
TEST_F(CliSeveralTargets, OnATerminalTheTableIsRedrawnInPlace) {
  Make(3, false);
  std::string command = std::string(DISKTEST_CLI) + " check --size 256K";
  for (const fs::path& folder : folders_) command += " -C " + folder.string();
  const auto run = RunProcess({"/usr/bin/script", "-qefc", command, "/dev/null"}, dir_.Path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Up over the three rows and clear below them, then the rows again.
  EXPECT_TRUE(Has(run.out, "\033[3A\r\033[J")) << run.out;
  EXPECT_TRUE(Has(run.out, "OK so far\033[K")) << run.out;
  EXPECT_TRUE(Has(run.out, "[" + folders_[2].string() + "] Disk Read Test: END !")) << run.out;
  for (const fs::path& folder : folders_) {
    EXPECT_TRUE(VerdictLine(run.out, folder.string()).ends_with("OK")) << run.out;
  }
}

// All three run, the process is counted once in the instance count, and Ctrl-C stops every run,
// each told as stopped.
TEST_F(CliSeveralTargets, OneInstanceForAllAndCtrlCStopsEveryRun) {
  Make(3, false);
  const fs::path posts = dir_.Path() / "posts";
  fs::create_directory(posts);
  linux_host::LinuxHost host{platform::MachinePlaces{.postsFolders = {posts.string()}}};
  std::vector<std::string> args{DISKTEST_CLI, "check", "--size", "100G", "--block", "4K",
                                "--write-through", "--seconds", "100"};
  for (const auto& arg : Targets()) args.push_back(arg);
  testing::BackgroundProcess check(
      args, dir_.Path(), dir_.Path() / "check.log",
      {std::string(platform::TestPostsFolderVariable) + "=" + posts.string()});
  ASSERT_TRUE(testing::PollUntil([&] {
    for (const fs::path& folder : folders_) {
      std::error_code error;
      if (fs::file_size(folder / "Chkfl.txt", error) < 4096 || error) return false;
    }
    return true;
  })) << check.Log();
  EXPECT_EQ(testing::ObservedInstanceCount(host), 1);
  check.Signal(SIGINT);
  EXPECT_EQ(check.WaitForExit(), 130) << check.Log();
  for (const fs::path& folder : folders_) {
    EXPECT_TRUE(VerdictLine(check.Log(), folder.string()).ends_with("stopped")) << check.Log();
  }
  EXPECT_EQ(testing::ObservedInstanceCount(host), 0);
}

// Each folder is held for its run: one renamed during the write, another folder put at its name,
// is still the one verified.
TEST_F(CliSeveralTargets, AFolderRenamedDuringTheRunIsStillTheOneVerified) {
  Make(2, false);
  std::vector<std::string> args{DISKTEST_CLI, "check", "--size", "16M", "--block", "4K",
                                "--write-through"};
  for (const auto& arg : Targets()) args.push_back(arg);
  testing::BackgroundProcess check(args, dir_.Path(), dir_.Path() / "check.log");
  ASSERT_TRUE(testing::PollUntil([&] {
    std::error_code error;
    return fs::file_size(folders_[0] / "Chkfl.txt", error) >= 4096 && !error;
  })) << check.Log();
  fs::rename(folders_[0], dir_.Path() / "moved");
  fs::create_directory(folders_[0]);
  EXPECT_EQ(check.WaitForExit(), 0) << check.Log();
  EXPECT_TRUE(VerdictLine(check.Log(), folders_[0].string()).ends_with("OK")) << check.Log();
  EXPECT_EQ(fs::file_size(dir_.Path() / "moved" / "Chkfl.txt"), 16u << 20);
  EXPECT_FALSE(fs::exists(folders_[0] / "Chkfl.txt"));
}

// Probes side by side: a summary each, and every device holds what it held before.
TEST_F(CliSeveralTargets, ProbesSideBySidePutEveryDeviceBack) {
  for (int i = 0; i < 3; ++i) {
    images_.push_back(dir_.Path() / ("device" + std::to_string(i) + ".img"));
    testing::MakeImageOfNoise(images_.back(), 4 << 20, static_cast<std::uint32_t>(i + 1));
    loops_.push_back(std::make_unique<LoopDevice>(images_.back()));
    if (!loops_.back()->Attached() && loops_.back()->LoopMissing()) {
      GTEST_SKIP() << loops_.back()->Problem();
    }
    ASSERT_TRUE(testing::MadeByTheTest(*loops_.back(), images_.back()))
        << loops_.back()->Problem();
  }
  std::vector<std::vector<std::uint8_t>> before;
  for (const fs::path& image : images_) before.push_back(testing::ReadBytes(image, 0, 4 << 20));
  const fs::path summaries = dir_.Path() / "summaries";
  fs::create_directory(summaries);
  const auto probe = Run({"probe", "--json-dir", summaries.string()}, Targets(false));
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
  const auto written = SummariesIn(summaries);
  ASSERT_EQ(written.size(), 3u);
  for (const auto& [name, summary] : written) EXPECT_EQ(summary["kind"], "real") << name;
  for (std::size_t i = 0; i < images_.size(); ++i) {
    EXPECT_TRUE(testing::ReadBytes(images_[i], 0, 4 << 20) == before[i]) << images_[i];
    EXPECT_TRUE(VerdictLine(probe.out, loops_[i]->Path()).ends_with("OK")) << probe.out;
  }
}

// The commands that test devices each test every device, in the one -C: its trace log, and the
// undo files of the check that puts back what it overwrites.
TEST_F(CliSeveralTargets, EveryDeviceCommandTestsEachDevice) {
  Make(2, true);
  if (IsSkipped()) return;
  testing::WriteTraceLog(folders_[0] / "KubDiskTest.Log", {{0, 4096}, {8, 512}});
  const struct {
    std::vector<std::string> args;
    std::string command;
  } cases[] = {
      {{"random", "--request", "4K", "--seconds", "1"}, "random"},
      {{"replay"}, "replay"},
      {{"verify", "--read-write"}, "verify"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const fs::path summaries = dir_.Path() / ("summaries-" + c.command);
    fs::create_directory(summaries);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-C", folders_[0].string(), "--json-dir", summaries.string()});
    const auto run = Run(args, Targets(false));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto written = SummariesIn(summaries);
    ASSERT_EQ(written.size(), 2u);
    for (const auto& [name, summary] : written) {
      EXPECT_EQ(summary["command"], c.command) << name;
      EXPECT_GT(summary["bytes_moved"].get<std::int64_t>(), 0) << name;
    }
  }
  for (const auto& entry : fs::directory_iterator(folders_[0])) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("verify-undo")) << entry.path();
  }
}

// Sixty-four devices at once, each its own run; every device is detached on every path.
TEST_F(CliSeveralTargets, SixtyFourDevicesAtOnce) {
  constexpr int count = 64;
  for (int i = 0; i < count; ++i) {
    images_.push_back(dir_.Path() / ("device" + std::to_string(i) + ".img"));
    testing::MakeSparseImage(images_.back(), 256 * KiB);
    loops_.push_back(std::make_unique<LoopDevice>(images_.back()));
    if (!loops_.back()->Attached() && loops_.back()->LoopMissing()) {
      GTEST_SKIP() << loops_.back()->Problem();
    }
    ASSERT_TRUE(testing::MadeByTheTest(*loops_.back(), images_.back()))
        << loops_.back()->Problem();
  }
  const fs::path summaries = dir_.Path() / "summaries";
  fs::create_directory(summaries);
  const auto write = Run({"write", "--destructive"}, Targets(false));
  ASSERT_EQ(write.exitCode, 0) << write.err;
  const auto verify = Run({"verify", "--json-dir", summaries.string()}, Targets(false));
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  EXPECT_EQ(SummariesIn(summaries).size(), static_cast<std::size_t>(count));
  for (const auto& loop : loops_) {
    EXPECT_TRUE(VerdictLine(verify.out, loop->Path()).ends_with("OK")) << verify.out;
  }
}

}  // namespace
}  // namespace disktest
