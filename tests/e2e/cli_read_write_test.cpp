// disktest-cli verify --read-write: the check that writes the pattern over a whole device stretch
// by stretch and puts each stretch back. Loop devices over images full of data that each test
// makes (and checks to be its own), skipped where the machine allows no loop devices.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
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
#include "strace_injection.h"
#include "target_files.h"
#include "workers/undo_file.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::CliSummary;
using testing::FileContents;
using testing::LoopDevice;
using testing::RunCliWithJson;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;

// What a device holds: noise, or stretches of 4 MiB all of one value (a new card holds 0xFF, an
// empty loop device zeros), alone or among stretches of noise.
enum class Fill { Noise, Zeros, OneValueAmongNoise };

// Every third stretch noise, then one of 0xFF, then one of zeros.
void FillStretches(const fs::path& image, std::int64_t bytes, Fill fill) {
  if (fill == Fill::Noise) return;
  std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
  for (std::int64_t at = 0, i = 0; at < bytes; at += 4 * MiB, ++i) {
    if (fill == Fill::OneValueAmongNoise && i % 3 == 0) continue;
    const char value = fill == Fill::OneValueAmongNoise && i % 3 == 1 ? '\xFF' : '\0';
    file.seekp(at);
    file << std::string(static_cast<std::size_t>(std::min(4 * MiB, bytes - at)), value);
  }
}

// A loop device over an image of noise, or of fill, made by the test.
class Device {
 public:
  Device(const fs::path& image, std::int64_t bytes, std::uint32_t seed, Fill fill = Fill::Noise)
      : image_(image) {
    testing::MakeImageOfNoise(image_, static_cast<std::uintmax_t>(bytes), seed);
    FillStretches(image_, bytes, fill);
    loop_ = std::make_unique<LoopDevice>(image_);
  }
  const fs::path& Image() const { return image_; }
  const LoopDevice& Loop() const { return *loop_; }

 private:
  fs::path image_;
  std::unique_ptr<LoopDevice> loop_;
};

#define ATTACH_OR_SKIP(device)                                                              \
  if (!(device).Loop().Attached() && (device).Loop().LoopMissing()) {                       \
    GTEST_SKIP() << (device).Loop().Problem();                                              \
  }                                                                                         \
  ASSERT_TRUE(testing::MadeByTheTest((device).Loop(), (device).Image()))                    \
      << (device).Loop().Problem();

class CliReadWrite : public ::testing::Test {
 protected:
  CliSummary Run(std::vector<std::string> args) {
    args.insert(args.begin(), DISKTEST_CLI);
    return RunCliWithJson(args, dir_.Path());
  }
  // Whether no undo file is left in the folder.
  bool NoUndoFileLeft() const {
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      if (entry.path().filename().string().starts_with("verify-undo")) return false;
    }
    return true;
  }

  ScratchDir dir_;
};

struct Options {
  const char* name;
  std::vector<std::string> args;  // beyond the command and the target
  std::int64_t checked;           // the bytes the pattern covers
};

class CliReadWriteOptions : public CliReadWrite, public ::testing::WithParamInterface<Options> {};

// The device keeps every byte, and the check says what a verify of the pattern written over a
// device of the same size says: lines, boxes, sizes, verdict.
TEST_P(CliReadWriteOptions, LeavesEveryByteAndSaysWhatTheVerifyOfTheWrittenPatternSays) {
  constexpr std::int64_t deviceBytes = 10 * MiB + 3 * 65536;
  const Device device(dir_.Path() / "device.img", deviceBytes, 5);
  ATTACH_OR_SKIP(device);
  const Device copy(dir_.Path() / "copy.img", deviceBytes, 6);
  ATTACH_OR_SKIP(copy);
  const std::string before = FileContents(device.Image());
  auto withOptions = [&](std::vector<std::string> args) {
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    return Run(args);
  };
  const auto check = withOptions({"verify", "--target", device.Loop().Path(), "--read-write"});
  const auto write =
      withOptions({"write", "--target", copy.Loop().Path(), "--destructive"});
  const auto verify = withOptions({"verify", "--target", copy.Loop().Path()});
  EXPECT_EQ(check.process.exitCode, 0) << check.process.err;
  ASSERT_EQ(verify.process.exitCode, 0) << verify.process.err;
  EXPECT_TRUE(FileContents(device.Image()) == before);
  EXPECT_TRUE(NoUndoFileLeft());
  EXPECT_EQ(check.Boxes(), verify.Boxes());
  EXPECT_EQ(check.Lines(), verify.Lines());
  for (const char* key : {"total_bytes", "total_size", "run_state", "line_count", "damage"}) {
    EXPECT_EQ(check.json[key], verify.json[key]) << key;
  }
  EXPECT_EQ(check.json["total_bytes"], GetParam().checked);
  EXPECT_NE(check.process.err.find("bottom line: no damage"), std::string::npos)
      << check.process.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliReadWriteOptions,
    ::testing::Values(
        Options{"whole_device", {}, 10 * MiB + 3 * 65536},
        // A stretch of whole blocks that is no power of two.
        Options{"blocks_of_12K", {"--block", "12K", "--increment", "3"},
                (10 * MiB + 3 * 65536) / 12288 * 12288},
        Options{"size_bounds_it", {"--size", "5M", "--no-restart"}, 5 * MiB},
        Options{"one_block_a_stretch", {"--block", "8M"}, 8 * MiB}),
    [](const auto& info) { return std::string(info.param.name); });

// A moment to kill the check at: strace sends SIGKILL as the call numbered when (from 1) of
// calls is entered, on the device or on the undo file. 96 MiB are 24 stretches of 4 MiB: per
// stretch the device takes a pwrite64 of the pattern, a fdatasync after it and a pread64 that
// reads it back, beside which the next stretch is read (queued); then the stretch goes back
// (queued) while the next one is saved (a writev and a fdatasync of the undo file), and its
// put-back is read back (queued) while the next one's pattern is written. The first stretch is
// saved in its turn, and so is the 17th, which starts a new undo file after a fdatasync of the
// device that makes the 16th put-back stable (read back before the 17th is written); the last
// put-back has a fdatasync of its own. A stretch of one value is saved as a record of its own
// kind, with the same calls.
struct Moment {
  const char* name;
  const char* calls;
  int when;
  bool onUndo = false;
};

struct Filled {
  const char* name;
  Fill fill;
};

class CliReadWriteKilled : public CliReadWrite,
                           public ::testing::WithParamInterface<std::tuple<Moment, Filled>> {};

// Killed at any moment, probe --restore gives back every byte.
TEST_P(CliReadWriteKilled, RestoreGivesBackEveryByte) {
  if (const std::string problem = testing::StraceProblem(); !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  constexpr std::int64_t deviceBytes = 96 * MiB;
  const auto& [moment, filled] = GetParam();
  const Device device(dir_.Path() / "device.img", deviceBytes, 7, filled.fill);
  ATTACH_OR_SKIP(device);
  const std::string before = FileContents(device.Image());
  const fs::path undo = dir_.Path() / "undo.bin";
  const testing::Injection injection{
      dir_.Path() / "strace.log",
      {moment.onUndo ? undo : fs::path(device.Loop().Path())},
      moment.calls,
      std::string(moment.calls) + ":signal=SIGKILL:when=" + std::to_string(moment.when)};
  const auto killed = testing::RunProcess(
      testing::UnderStrace(injection, {DISKTEST_CLI, "verify", "--target", device.Loop().Path(),
                                       "--read-write", "--undo", undo.string()}),
      dir_.Path());
  // Killed, not ended by itself.
  EXPECT_EQ(killed.exitCode, -1) << killed.err;
  ASSERT_TRUE(fs::exists(undo)) << killed.err;
  // The transfers in flight when it was killed hold the device until the kernel has ended them.
  const std::string path = device.Loop().Path();
  ASSERT_TRUE(testing::PollUntil([&] {
    return linux_host::UniqueFd(::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC)).Valid();
  }));
  const auto restored = testing::RunProcess({DISKTEST_CLI, "probe", "--restore", undo.string()});
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  EXPECT_FALSE(fs::exists(undo));
  EXPECT_TRUE(FileContents(device.Image()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CliReadWriteKilled,
    ::testing::Combine(::testing::Values(
        Moment{"before_the_first_pattern", "pwrite64", 1},
        Moment{"first_saved_before_its_sync", "fdatasync", 1, true},
        Moment{"first_pattern_flushed_before_it_is_read_back_and_put_back", "pread64", 1},
        Moment{"second_saved_while_the_first_goes_back", "writev", 2, true},
        Moment{"second_saved_before_its_sync", "fdatasync", 2, true},
        Moment{"first_put_back_not_flushed_before_the_second_pattern", "pwrite64", 2},
        Moment{"second_pattern_written_before_the_flush_that_settles_the_first", "fdatasync", 2},
        Moment{"before_the_fifth_put_back", "pread64", 5},
        Moment{"before_the_tenth_pattern", "pwrite64", 10},
        Moment{"last_of_the_first_file_back_before_the_flush_that_settles_it", "fdatasync", 17},
        Moment{"new_file_made_before_its_first_stretch_is_saved", "writev", 17, true},
        Moment{"new_file_before_its_first_stretch_is_overwritten", "pwrite64", 17},
        Moment{"new_file_before_its_second_stretch_is_saved", "writev", 18, true},
        Moment{"every_stretch_back_before_the_last_flush", "fdatasync", 26}),
        ::testing::Values(Filled{"noise", Fill::Noise}, Filled{"zeros", Fill::Zeros},
                          Filled{"one_value_among_noise", Fill::OneValueAmongNoise})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Ctrl-C stops the check between stretches, the one under way put back first: every byte is as
// it was, and the undo file is gone.
TEST_F(CliReadWrite, StoppedItPutsBackTheStretchUnderWayFirst) {
  const Device device(dir_.Path() / "device.img", 96 * MiB, 10);
  ATTACH_OR_SKIP(device);
  const std::string before = FileContents(device.Image());
  const fs::path undo = dir_.Path() / "undo.bin";
  testing::BackgroundProcess check(
      {DISKTEST_CLI, "verify", "--target", device.Loop().Path(), "--read-write", "--undo",
       undo.string()},
      dir_.Path(), dir_.Path() / "check.log");
  ASSERT_TRUE(testing::PollUntil([&] { return fs::exists(undo); }, 60000)) << check.Log();
  check.Signal(SIGINT);
  EXPECT_EQ(check.WaitForExit(), 130) << check.Log();
  EXPECT_FALSE(fs::exists(undo));
  EXPECT_TRUE(FileContents(device.Image()) == before);
}

// Nothing is written where the first stretch cannot be saved, nor over an undo file already
// there (it may hold an interrupted check's stretch).
TEST_F(CliReadWrite, WithoutItsUndoFileNothingIsWritten) {
  const Device device(dir_.Path() / "device.img", 4 * MiB, 8);
  ATTACH_OR_SKIP(device);
  const std::string before = FileContents(device.Image());
  const auto unsaved = Run({"verify", "--target", device.Loop().Path(), "--read-write", "--undo",
                            (dir_.Path() / "missing" / "undo.bin").string()});
  EXPECT_EQ(unsaved.process.exitCode, 1);
  EXPECT_NE(unsaved.process.err.find("Disk Test: Undo File Error: nothing more is written"),
            std::string::npos)
      << unsaved.process.err;
  EXPECT_EQ(unsaved.json["total_bytes"], 0);
  const fs::path standing = dir_.Path() / ("verify-undo-" + device.Loop().Name() + ".bin");
  std::ofstream(standing) << "an older check's";
  const auto refused = Run({"verify", "--target", device.Loop().Path(), "--read-write"});
  EXPECT_EQ(refused.process.exitCode, 1);
  EXPECT_NE(refused.process.err.find("disktest-cli: an undo file is already at " +
                                     standing.filename().string()),
            std::string::npos)
      << refused.process.err;
  EXPECT_EQ(FileContents(standing), "an older check's");
  EXPECT_TRUE(FileContents(device.Image()) == before);
}

// Refused as the write is, with the open's box and a line naming what holds the device: nothing
// is written and no undo file made.
void ExpectRefused(const CliSummary& refused, const std::string& why) {
  EXPECT_EQ(refused.process.exitCode, 1);
  EXPECT_NE(refused.process.err.find("disktest-cli: " + why + "\n"), std::string::npos)
      << refused.process.err;
  const auto boxes = refused.Boxes();
  ASSERT_EQ(boxes.size(), 2u) << refused.process.err;
  EXPECT_TRUE(boxes[0].ends_with("Open File Error !")) << boxes[0];
  EXPECT_EQ(boxes[1], "Disk Read Test: END !");
}

TEST_F(CliReadWrite, ADeviceInUseIsRefusedWithNothingWritten) {
  const Device device(dir_.Path() / "device.img", 4 * MiB, 9);
  ATTACH_OR_SKIP(device);
  const std::string path = device.Loop().Path();
  const std::vector<std::string> check = {"verify", "--target", path, "--read-write"};
  {
    const std::string before = FileContents(device.Image());
    const linux_host::UniqueFd held(::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
    ASSERT_TRUE(held.Valid());
    ExpectRefused(Run(check), path + " is in use: another program holds it open exclusively");
    EXPECT_TRUE(FileContents(device.Image()) == before);
  }
  const fs::path folder = dir_.Path() / "mounted";
  const testing::Ext4Mount mount(path, folder);
  if (mount.Mounted()) {
    const std::string before = FileContents(device.Image());
    ExpectRefused(Run(check),
                  path + " is in use: " + path + " is mounted on " + fs::canonical(folder).string());
    EXPECT_TRUE(FileContents(device.Image()) == before);
  }
  EXPECT_TRUE(NoUndoFileLeft());
}

struct Usage {
  const char* name;
  std::vector<std::string> args;
  std::string said;
};

class CliReadWriteUsage : public CliReadWrite, public ::testing::WithParamInterface<Usage> {};

TEST_P(CliReadWriteUsage, IsRefusedBeforeAnythingIsTouched) {
  std::vector<std::string> args = GetParam().args;
  args.insert(args.begin(), DISKTEST_CLI);
  const auto result = testing::RunProcess(args, dir_.Path());
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find(GetParam().said), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliReadWriteUsage,
    ::testing::Values(
        Usage{"without_target", {"verify", "--read-write"}, "--read-write belongs to verify --target"},
        Usage{"on_write",
              {"write", "--target", "/dev/null", "--destructive", "--read-write"},
              "--read-write belongs to verify --target"},
        Usage{"undo_without_read_write",
              {"verify", "--target", "/dev/null", "--undo", "u.bin"},
              "--undo belongs to probe and verify --read-write"},
        Usage{"block_beyond_an_undo_record",
              {"verify", "--target", "/dev/null", "--read-write", "--block", "65M"},
              "--read-write takes a block of at most 67,108,864 bytes"},
        Usage{"block_of_no_whole_pages",
              {"verify", "--target", "/dev/null", "--read-write", "--block", "1000"},
              "--read-write takes a block of whole pages (a multiple of 4,096 bytes)"},
        Usage{"restore_on_verify", {"verify", "--restore", "u.bin"}, "belong to probe"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
