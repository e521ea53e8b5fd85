// disktest-cli verify --read-write on loop devices over the fault file system's fakes: unreadable
// and unwritable ranges, a fake that drops what lies beyond what it stores, one that wraps, and
// one that gives wrong data back. The image under the mount must be as it was, and the damage
// found that of a destructive write and verify of the same fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli_summary.h"
#include "fault_mount.h"
#include "file_contents.h"
#include "loop_device.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::CliSummary;
using testing::FaultMount;
using testing::FileContents;
using testing::LoopDevice;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t Announced = 32 * MiB;

std::string Range(std::int64_t offset, std::int64_t bytes) {
  return std::to_string(offset) + "+" + std::to_string(bytes);
}

// What the check finds on a fake.
enum class Finds {
  Nothing,  // a real device, and a wrap: each stretch is back before the next is written
  AsTheWriteAndVerify,
  WrongData,  // a medium that gives back other data than it holds
};

struct Fake {
  const char* name;
  std::int64_t stored;
  std::vector<std::string> options;  // beyond --capacity, --store and --length
  Finds finds;
  std::vector<std::string> args{};  // beyond the command and the target
};

class ReadWriteFault : public ::testing::TestWithParam<Fake> {
 protected:
  // Mounts the fake over an image of noise of its stored size and attaches a loop device to its
  // file; false (and the test skips) without FUSE or loop devices.
  bool Attach(const Fake& fake) {
    testing::MakeImageOfNoise(image_, static_cast<std::uintmax_t>(fake.stored), 13);
    std::vector<std::string> options{"--image", image_.string(), "--name", "card.img",
                                     "--capacity", std::to_string(Announced),
                                     "--store", std::to_string(fake.stored),
                                     "--length", std::to_string(Announced)};
    options.insert(options.end(), fake.options.begin(), fake.options.end());
    mount_ = std::make_unique<FaultMount>(FAULT_FS, mountFolder_, options);
    if (!mount_->Mounted()) {
      missing_ = mount_->FuseMissing();
      problem_ = mount_->Problem();
      return false;
    }
    // Past the image's page cache, so that reads give the fake's faults, not what was just written.
    loop_ = std::make_unique<LoopDevice>(mountFolder_ / "card.img", testing::LoopCaching::Direct);
    missing_ = loop_->LoopMissing();
    problem_ = loop_->Problem();
    return loop_->Attached();
  }
  // The image under the mount once both are gone.
  std::string ImageLeft() {
    loop_.reset();
    mount_.reset();
    return FileContents(image_);
  }
  CliSummary Run(std::vector<std::string> args) {
    args.insert(args.begin(), DISKTEST_CLI);
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    return testing::RunCliWithJson(args, dir_.Path());
  }

  ScratchDir dir_;
  fs::path image_ = dir_.Path() / "medium.img";
  fs::path mountFolder_ = dir_.Path() / "mount";
  std::unique_ptr<FaultMount> mount_;
  std::unique_ptr<LoopDevice> loop_;
  bool missing_ = false;
  std::string problem_;
};

#define ATTACH_OR_SKIP(fake)                    \
  if (!Attach(fake)) {                          \
    if (missing_) GTEST_SKIP() << problem_;     \
    FAIL() << problem_;                         \
  }

TEST_P(ReadWriteFault, LeavesEveryByteAndFindsWhatTheWriteAndVerifyFind) {
  ATTACH_OR_SKIP(GetParam());
  const std::string before = FileContents(image_);
  const auto check = Run({"verify", "--target", loop_->Path(), "--read-write"});
  const Finds finds = GetParam().finds;
  EXPECT_EQ(check.process.exitCode, finds == Finds::Nothing ? 0 : 1) << check.process.err;
  EXPECT_EQ(check.process.err.find("Restore Error"), std::string::npos) << check.process.err;
  EXPECT_FALSE(fs::exists(dir_.Path() / ("verify-undo-" + loop_->Name() + ".bin")));
  EXPECT_EQ(check.Lines().empty(), finds == Finds::Nothing);
  if (finds == Finds::AsTheWriteAndVerify) {
    const auto write = Run({"write", "--target", loop_->Path(), "--destructive"});
    const auto verify = Run({"verify", "--target", loop_->Path()});
    EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
    EXPECT_FALSE(verify.Lines().empty());
    EXPECT_EQ(check.Lines(), verify.Lines());
    EXPECT_EQ(check.json["damage"], verify.json["damage"]);
    // The write's failed blocks and the verify's, told in the order of the check's stretches.
    std::vector<std::string> boxes = write.Boxes();
    boxes.pop_back();
    const std::vector<std::string> verifyBoxes = verify.Boxes();
    boxes.insert(boxes.end(), verifyBoxes.begin(), verifyBoxes.end());
    std::vector<std::string> checkBoxes = check.Boxes();
    std::sort(boxes.begin(), boxes.end());
    std::sort(checkBoxes.begin(), checkBoxes.end());
    EXPECT_EQ(checkBoxes, boxes);
    // The write changed the image; only the check is to leave it as it was.
    ImageLeft();
    return;
  }
  EXPECT_TRUE(ImageLeft() == before);
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, ReadWriteFault,
    ::testing::Values(
        Fake{"real", Announced, {}, Finds::Nothing},
        Fake{"unreadable_ranges",
             Announced,
             {"--read-error", Range(8 * MiB, 4096), "--read-error", Range(20 * MiB + 512, 512)},
             Finds::AsTheWriteAndVerify},
        Fake{"unwritable_range",
             Announced,
             {"--write-error", Range(12 * MiB, 65536)},
             Finds::AsTheWriteAndVerify},
        Fake{"drops_to_zeros", 20 * MiB + 3 * 4096, {"--lose", "drop"},
             Finds::AsTheWriteAndVerify},
        Fake{"unreadable_in_blocks_of_12K",
             Announced,
             {"--read-error", Range(8 * MiB + 1000, 10)},
             Finds::AsTheWriteAndVerify,
             {"--block", "12K"}},
        Fake{"wraps", 16 * MiB, {"--lose", "wrap"}, Finds::Nothing},
        // The next stretch read while this one holds the pattern gives it back: read again.
        Fake{"wraps_at_one_stretch", 4 * MiB, {"--lose", "wrap"}, Finds::Nothing},
        Fake{"wraps_a_sector_past_one_and_a_half_stretches", 6 * MiB + 512, {"--lose", "wrap"},
             Finds::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

// The images the checks above leave must be as they were; where the check cannot tell (a
// medium that gives back other data than it holds), it says where loudly and keeps the stretch.
class ReadWriteWrongData : public ReadWriteFault {};

TEST_P(ReadWriteWrongData, AStretchThatDoesNotReadBackAsSavedIsALoudErrorAndKept) {
  ATTACH_OR_SKIP(GetParam());
  const std::string before = FileContents(image_);
  const auto check = Run({"verify", "--target", loop_->Path(), "--read-write"});
  EXPECT_EQ(check.process.exitCode, 1) << check.process.err;
  EXPECT_NE(check.process.err.find("Disk Test: Restore Error at 5,243,000: the device holds "
                                   "other data than was put back"),
            std::string::npos)
      << check.process.err;
  const fs::path undo = dir_.Path() / ("verify-undo-" + loop_->Name() + ".bin");
  EXPECT_NE(check.process.err.find("probe --restore " + undo.filename().string()),
            std::string::npos)
      << check.process.err;
  EXPECT_TRUE(fs::exists(undo));
  // It stopped at that stretch: nothing after it was judged, and the stretch after it, whose
  // pattern went while this one was read back, is back. Only the stretch kept differs: it went
  // back as it was read.
  EXPECT_EQ(check.json["total_bytes"], 8 * MiB);
  const std::string left = ImageLeft();
  ASSERT_EQ(left.size(), before.size());
  EXPECT_TRUE(left.substr(0, 4 * MiB) == before.substr(0, 4 * MiB));
  EXPECT_TRUE(left.substr(8 * MiB) == before.substr(8 * MiB));
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, ReadWriteWrongData,
    ::testing::Values(
        Fake{"flips", Announced, {"--flip", Range(5 * MiB + 120, 40)}, Finds::WrongData}),
    [](const auto& info) { return std::string(info.param.name); });

// The list of bad blocks names the blocks the fake fails, as the verify after a destructive
// write names them; mke2fs -l reads it, and the file system it makes leaves them out.
class ReadWriteBadBlocks : public ReadWriteFault {};

TEST_P(ReadWriteBadBlocks, MkfsTakesTheListOfTheBlocksTheFakeFails) {
  ATTACH_OR_SKIP(GetParam());
  const auto check = Run({"verify", "--target", loop_->Path(), "--read-write", "--bad-blocks",
                          "check.txt"});
  EXPECT_EQ(check.process.exitCode, 1) << check.process.err;
  EXPECT_EQ(FileContents(dir_.Path() / "check.txt"), "2048\n5121\n");
  const auto write = Run({"write", "--target", loop_->Path(), "--destructive"});
  const auto verify = Run({"verify", "--target", loop_->Path(), "--bad-blocks", "verify.txt"});
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  EXPECT_EQ(FileContents(dir_.Path() / "verify.txt"), "2048\n5121\n");
  constexpr const char* mke2fs = "/usr/sbin/mke2fs";
  constexpr const char* dumpe2fs = "/usr/sbin/dumpe2fs";
  if (!fs::exists(mke2fs) || !fs::exists(dumpe2fs)) GTEST_SKIP() << "no e2fsprogs here";
  const auto made = testing::RunProcess({mke2fs, "-F", "-q", "-t", "ext4", "-b", "4096", "-l",
                                         (dir_.Path() / "check.txt").string(), loop_->Path()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto listed = testing::RunProcess({dumpe2fs, "-b", loop_->Path()});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "2048\n5121\n");
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, ReadWriteBadBlocks,
    ::testing::Values(Fake{"unreadable_pages",
                           Announced,
                           {"--read-error", Range(8 * MiB, 4096), "--read-error",
                            Range(20 * MiB + 4096 + 512, 512)},
                           Finds::AsTheWriteAndVerify,
                           {"--block", "4K"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
