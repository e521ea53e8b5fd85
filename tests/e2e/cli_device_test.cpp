// disktest-cli write and verify over a whole device: loop devices over sparse images that each
// test makes (and checks to be its own), skipped where the machine allows no loop devices.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"
#include "cli_summary.h"
#include "device_guard.h"
#include "ext4_mount.h"
#include "file_contents.h"
#include "loop_device.h"
#include "platform/linux/unique_fd.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::CliSummary;
using testing::LoopDevice;
using testing::RunCliWithJson;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t deviceBytes = 3 * MiB;

class CliDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeSparseImage(image_, deviceBytes);
    loop_ = std::make_unique<LoopDevice>(image_);
    if (!loop_->Attached() && loop_->LoopMissing()) GTEST_SKIP() << loop_->Problem();
    ASSERT_TRUE(testing::MadeByTheTest(*loop_, image_)) << loop_->Problem();
  }
  void TearDown() override { loop_.reset(); }

  CliSummary Run(std::vector<std::string> args) {
    args.insert(args.begin(), DISKTEST_CLI);
    return RunCliWithJson(args, dir_.Path());
  }

  // The probe is refused for why before it writes anything, an undo file among it.
  void ExpectProbeRefused(const std::string& why) {
    const auto probe = testing::RunProcess({DISKTEST_CLI, "probe", "--target", loop_->Path()},
                                           dir_.Path());
    EXPECT_EQ(probe.exitCode, 1) << probe.err;
    EXPECT_NE(probe.err.find("disktest-cli: cannot probe " + loop_->Path() + ": " + why +
                             ": nothing was written\n"),
              std::string::npos)
        << probe.err;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("probe-undo")) << entry.path();
    }
  }

  // Whether no byte of the device's first bytes is other than zero.
  bool StillZeros(std::int64_t bytes) const {
    const auto read = testing::ReadBytes(image_, 0, bytes);
    return std::all_of(read.begin(), read.end(), [](std::uint8_t b) { return b == 0; });
  }

  ScratchDir dir_;
  fs::path image_ = dir_.Path() / "device.img";
  std::unique_ptr<LoopDevice> loop_;
};

// The same lines, boxes, sizes and verdict as the write and the verify of a check file of the
// same size; the device holds the check file's pattern, block k at (k - 1) x the block size.
TEST_F(CliDevice, WriteAndVerifyGiveWhatTheyGiveOverACheckFile) {
  const fs::path files = dir_.Path() / "files";
  fs::create_directory(files);
  for (const char* block : {"64K", "1000"}) {
    SCOPED_TRACE(block);
    const std::vector<std::string> options = {"--block", block, "--increment", "3",
                                              "--queue-depth", "8"};
    auto withOptions = [&](std::vector<std::string> args) {
      args.insert(args.end(), options.begin(), options.end());
      return Run(args);
    };
    const auto fileWrite = withOptions({"write", "--size", std::to_string(deviceBytes), "-C",
                                        files.string()});
    const auto fileVerify = withOptions({"verify", "-C", files.string()});
    const auto write = withOptions({"write", "--target", loop_->Path(), "--destructive"});
    const auto verify = withOptions({"verify", "--target", loop_->Path()});
    EXPECT_EQ(write.process.exitCode, 0) << write.process.err;
    EXPECT_EQ(verify.process.exitCode, 0) << verify.process.err;
    EXPECT_EQ(write.Boxes(), fileWrite.Boxes());
    EXPECT_EQ(verify.Boxes(), fileVerify.Boxes());
    EXPECT_EQ(verify.Lines(), fileVerify.Lines());
    for (const char* key : {"total_bytes", "total_size", "run_state", "line_count"}) {
      EXPECT_EQ(write.json[key], fileWrite.json[key]) << key;
    }
    for (const char* key : {"total_bytes", "run_state", "line_count"}) {
      EXPECT_EQ(verify.json[key], fileVerify.json[key]) << key;
    }
    // The verify runs against the whole device, the check file's against the file's whole blocks.
    EXPECT_EQ(verify.json["total_size"], "3,145,728");
    EXPECT_EQ(verify.json["damage"]["exact"], fileVerify.json["damage"]["exact"]);
    EXPECT_EQ(verify.json["damage"]["checked_bytes"], fileVerify.json["damage"]["checked_bytes"]);
    const std::int64_t blockBytes = std::string(block) == "64K" ? 65536 : 1000;
    // Past the system's cache, with blocks in flight, where each block is whole pages.
    const int inFlight = blockBytes % 4096 == 0 ? 8 : 1;
    EXPECT_EQ(write.json["blocks_in_flight"], inFlight);
    EXPECT_EQ(verify.json["blocks_in_flight"], inFlight);
    const auto words = testing::WordsOf(image_);
    const std::int64_t written = deviceBytes / blockBytes * blockBytes;
    for (std::int64_t i = 0; i < written / 4; ++i) {
      ASSERT_EQ(words[static_cast<std::size_t>(i)], 3 * (4 * i / blockBytes + 1)) << "word " << i;
    }
  }
}

// A device runs unbuffered without --unbuffered: the summary's settings and the picture's
// caption say what ran, and a verdict that names the target names the device.
TEST_F(CliDevice, WhatAPersonReadsIsTrueOfTheDevice) {
  const auto write = Run({"write", "--target", loop_->Path(), "--destructive", "--report",
                          (dir_.Path() / "write.svg").string()});
  ASSERT_EQ(write.process.exitCode, 0) << write.process.err;
  EXPECT_EQ(write.json["settings"]["unbuffered"], true);
  EXPECT_EQ(write.json["settings"]["over_device"], true);
  const std::string picture = testing::FileContents(dir_.Path() / "write.svg");
  EXPECT_NE(picture.find("unbuffered"), std::string::npos);
  EXPECT_EQ(picture.find("cached"), std::string::npos);
  EXPECT_NE(picture.find("offset in the device"), std::string::npos);
  EXPECT_EQ(picture.find("check file"), std::string::npos);
  const auto verify = Run({"verify", "--target", loop_->Path(), "--block", "4M"});
  EXPECT_EQ(verify.json["settings"]["unbuffered"], true);
  EXPECT_NE(verify.process.err.find("verdict: nothing was verified: the device holds no whole "
                                    "block of 4,194,304 bytes"),
            std::string::npos)
      << verify.process.err;
  EXPECT_EQ(verify.process.err.find("check file"), std::string::npos) << verify.process.err;
}

// Damage on a device is found as on a check file: one line per block, the verdict's classes.
TEST_F(CliDevice, AChangedBlockIsOneLineAndLostData) {
  const auto write = Run({"write", "--target", loop_->Path(), "--destructive"});
  ASSERT_EQ(write.process.exitCode, 0) << write.process.err;
  {
    std::fstream device(image_, std::ios::in | std::ios::out | std::ios::binary);
    device.seekp(5 * 65536 + 40);
    device.put('\x7f');
  }
  const auto verify = Run({"verify", "--target", loop_->Path()});
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  ASSERT_EQ(verify.Lines().size(), 1u) << verify.process.err;
  EXPECT_NE(verify.Lines()[0].find("At: 327,680(00000006) 327,720("), std::string::npos)
      << verify.Lines()[0];
  EXPECT_EQ(verify.json["damage"]["exact"]["lost_bytes"], 4);
  EXPECT_NE(verify.process.err.find("bottom line: data lost"), std::string::npos)
      << verify.process.err;
}

// --size bounds the pattern; the rest of the device is left as it was.
TEST_F(CliDevice, SizeBoundsThePattern) {
  const auto write =
      Run({"write", "--target", loop_->Path(), "--destructive", "--size", "1M", "--no-restart"});
  EXPECT_EQ(write.process.exitCode, 0) << write.process.err;
  EXPECT_EQ(write.json["total_bytes"], MiB);
  const auto rest = testing::ReadBytes(image_, MiB, 2 * MiB);
  EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; }));
  const auto verify = Run({"verify", "--target", loop_->Path(), "--size", "1M", "--no-restart"});
  EXPECT_EQ(verify.process.exitCode, 0) << verify.process.err;
  EXPECT_EQ(verify.json["total_bytes"], MiB);
}

TEST_F(CliDevice, AWriteWithoutDestructiveIsBadUsageAndWritesNothing) {
  const auto write = Run({"write", "--target", loop_->Path()});
  EXPECT_EQ(write.process.exitCode, 2);
  EXPECT_NE(write.process.err.find("add --destructive"), std::string::npos) << write.process.err;
  EXPECT_TRUE(StillZeros(deviceBytes));
  // Nor is the flag taken where it writes nothing over a device.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", "--target", loop_->Path(), "--destructive"},
        std::vector<std::string>{"write", "--destructive", "--size", "64K"}}) {
    const auto refused = Run(args);
    EXPECT_EQ(refused.process.exitCode, 2) << args[0];
    EXPECT_NE(refused.process.err.find("--destructive belongs to write --target"),
              std::string::npos)
        << refused.process.err;
  }
  EXPECT_FALSE(fs::exists(dir_.Path() / "Chkfl.txt"));
}

// A refused device: the open's box, a line naming what holds it, the end box, exit status 1.
void ExpectRefused(const CliSummary& run, const std::string& why, const char* endBox) {
  EXPECT_EQ(run.process.exitCode, 1) << run.process.err;
  EXPECT_NE(run.process.err.find("disktest-cli: " + why + "\n"), std::string::npos)
      << run.process.err;
  EXPECT_EQ(run.json["total_bytes"], 0);
  const auto boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), 2u) << run.process.err;
  EXPECT_TRUE(boxes[0].ends_with("Open File Error !")) << boxes[0];
  EXPECT_EQ(boxes[1], endBox);
}

TEST_F(CliDevice, AMountedDeviceIsRefusedWithNothingWritten) {
  const fs::path folder = dir_.Path() / "mounted";
  const testing::Ext4Mount mount(loop_->Path(), folder);
  if (!mount.Mounted()) GTEST_SKIP() << mount.Problem();
  const auto before = testing::ReadBytes(image_, 0, 4096);
  const std::string why = loop_->Path() + " is in use: " + loop_->Path() + " is mounted on " +
                          fs::canonical(folder).string();
  ExpectRefused(Run({"write", "--target", loop_->Path(), "--destructive"}), why,
                "Disk Write Test: END !");
  ExpectRefused(Run({"verify", "--target", loop_->Path()}), why, "Disk Read Test: END !");
  ExpectProbeRefused(why);
  // The boot block stays empty and the superblock in place: no block of the pattern went out.
  EXPECT_EQ(testing::ReadBytes(image_, 0, 4096), before);
  const auto boot = testing::ReadBytes(image_, 0, 1024);
  EXPECT_TRUE(std::all_of(boot.begin(), boot.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(CliDevice, ADeviceAnotherProgramHoldsExclusivelyIsRefusedWithNothingWritten) {
  // The test is the other program: the CLI runs in a process of its own.
  const linux_host::UniqueFd held(::open(loop_->Path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
  ASSERT_TRUE(held.Valid());
  const std::string why = loop_->Path() + " is in use: another program holds it open exclusively";
  ExpectRefused(Run({"write", "--target", loop_->Path(), "--destructive"}), why,
                "Disk Write Test: END !");
  ExpectProbeRefused(why);
  EXPECT_TRUE(StillZeros(deviceBytes));
}

// The write holds the device exclusively while it runs, so nothing can mount or claim it
// meanwhile; once it has ended, the device is free again.
TEST_F(CliDevice, NothingClaimsTheDeviceWhileTheWriteHoldsIt) {
  testing::BackgroundProcess write({DISKTEST_CLI, "write", "--target", loop_->Path(),
                                    "--destructive", "--block", "4K", "--write-through",
                                    "--seconds", "30"},
                                   dir_.Path(), dir_.Path() / "write.log");
  ASSERT_TRUE(testing::PollUntil([&] { return write.HasOpen(loop_->Path()); }, 60000))
      << write.Log();
  const linux_host::UniqueFd during(::open(loop_->Path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
  EXPECT_FALSE(during.Valid());
  EXPECT_EQ(errno, EBUSY);
  write.Signal(SIGINT);
  EXPECT_EQ(write.WaitForExit(), 130) << write.Log();
  const linux_host::UniqueFd after(::open(loop_->Path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
  EXPECT_TRUE(after.Valid());
}

TEST_F(CliDevice, APathThatIsNoBlockDeviceIsRefusedAndLeftAlone) {
  const fs::path plain = dir_.Path() / "plain.img";
  std::ofstream(plain) << std::string(4096, 'x');
  ExpectRefused(Run({"write", "--target", plain.string(), "--destructive"}),
                plain.string() + " is not a block device", "Disk Write Test: END !");
  EXPECT_EQ(testing::FileContents(plain), std::string(4096, 'x'));
  const fs::path missing = dir_.Path() / "missing";
  ExpectRefused(Run({"verify", "--target", missing.string()}),
                missing.string() +
                    " could not be opened: The system cannot find the file specified.",
                "Disk Read Test: END !");
}

}  // namespace
}  // namespace disktest
