// disktest-cli probe on image files and on loop devices the tests make: the verdict, the undo
// file that gives every byte back after the probe and after a kill -9 at any moment, and
// --restore. Nothing here opens a device that the test did not make.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "background_process.h"
#include "file_contents.h"
#include "loop_device.h"
#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"
#include "workers/probe.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::BackgroundProcess;
using testing::FileContents;
using testing::Has;
using testing::LoopDevice;
using testing::MakeSparseImage;
using testing::PollUntil;
using testing::RunProcess;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t ImageBytes = 64 * MiB;
// A saved block's record in the undo file: its frame and a probe block.
constexpr std::int64_t RecordBytes = 24 + 4096;

// A sparse image with data of its own where the probe writes (the first megabytes and every
// few megabytes), so that a block not put back shows.
void MakeImageWithData(const fs::path& path, std::int64_t bytes) {
  MakeSparseImage(path, static_cast<std::uintmax_t>(bytes));
  std::mt19937 random(7);
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  std::string noise(static_cast<std::size_t>(4 * MiB), '\0');
  for (char& c : noise) c = static_cast<char>(random());
  out.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  for (std::int64_t at = 8 * MiB; at < bytes; at += 8 * MiB) {
    out.seekp(at - 65536);
    out.write(noise.data() + at / MiB, 2 * 65536);
  }
  out.seekp(bytes - 65536);
  out.write(noise.data(), 65536);
}

// The undo file's size now; 0 while there is none.
std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  return error ? 0 : size;
}

nlohmann::json ProbeJson(const testing::ProcessResult& result) {
  return nlohmann::json::parse(result.out, nullptr, false);
}

TEST(CliProbe, ARealImageIsRealAndEveryByteIsBackAfterwards) {
  const ScratchDir dir;
  MakeImageWithData(dir.Path() / "card.img", ImageBytes);
  const std::string before = FileContents(dir.Path() / "card.img");
  const auto result =
      RunProcess({DISKTEST_CLI, "probe", "--target", "card.img", "--json"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const nlohmann::json json = ProbeJson(result);
  ASSERT_TRUE(json.is_object()) << result.out;
  EXPECT_EQ(json["kind"], "real");
  EXPECT_EQ(json["announced_bytes"], ImageBytes);
  EXPECT_EQ(json["usable_bytes"], ImageBytes);
  EXPECT_EQ(json["restored"], true);
  EXPECT_EQ(json["unbuffered"], true);
  EXPECT_EQ(json["undo_file"], "probe-undo-card.img.bin");
  EXPECT_GT(json["bytes_written"].get<std::int64_t>(), 0);
  // With the floods past a cache larger than the first.
  EXPECT_LE(json["bytes_written"].get<std::int64_t>(), 2 * MiB + ProbeDeepFloodBytes);
  ASSERT_GE(json["places"].size(), 40u);
  for (const auto& place : json["places"]) {
    EXPECT_EQ(place["found"], "good") << place;
    EXPECT_GT(place["read_bytes_per_second"].get<double>(), 0) << place;
    EXPECT_GT(place["write_bytes_per_second"].get<double>(), 0) << place;
  }
  EXPECT_EQ(json["places"].back()["offset"], ImageBytes - 4096);
  EXPECT_FALSE(fs::exists(dir.Path() / "probe-undo-card.img.bin"));
  EXPECT_TRUE(FileContents(dir.Path() / "card.img") == before);
}

// --report draws the map of the places, SVG or PNG by the name, beside the JSON.
TEST(CliProbe, TheReportIsTheMapOfThePlaces) {
  const ScratchDir dir;
  MakeSparseImage(dir.Path() / "card.img", ImageBytes);
  for (const std::string name : {"map.svg", "map.png"}) {
    const auto result = RunProcess(
        {DISKTEST_CLI, "probe", "--target", "card.img", "--json", "--report", name}, dir.Path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json json = ProbeJson(result);
    ASSERT_TRUE(json.is_object()) << result.out;
    const std::string picture = FileContents(dir.Path() / name);
    if (name.ends_with(".svg")) {
      EXPECT_TRUE(Has(picture, "<svg")) << picture.substr(0, 200);
      EXPECT_TRUE(Has(picture, "</svg>"));
      EXPECT_TRUE(Has(picture, "good (" + std::to_string(json["places"].size()) + ")"));
      EXPECT_TRUE(Has(picture, "The device holds what it announces"));
    } else {
      EXPECT_TRUE(picture.starts_with("\x89PNG\r\n\x1a\n"));
    }
  }
  const auto wrongName =
      RunProcess({DISKTEST_CLI, "probe", "--target", "card.img", "--report", "map.jpg"}, dir.Path());
  EXPECT_EQ(wrongName.exitCode, 2) << wrongName.err;
  EXPECT_TRUE(Has(wrongName.err, "does not end in .svg or .png")) << wrongName.err;
}

TEST(CliProbe, TheTextOpensWithTheBottomLine) {
  const ScratchDir dir;
  MakeSparseImage(dir.Path() / "card.img", ImageBytes);
  const auto result = RunProcess({DISKTEST_CLI, "probe", "--target", "card.img"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "The device holds what it announces: 64.00 MiB, 67.11 MB.");
  EXPECT_TRUE(Has(result.out, "  kind         real\n")) << result.out;
  EXPECT_TRUE(Has(result.out, "  usable       67,108,864 bytes (64.00 MiB, 67.11 MB)\n"))
      << result.out;
  EXPECT_TRUE(Has(result.out, " tested, 0 bad\n")) << result.out;
}

TEST(CliProbe, DestructiveLeavesTheProbesBlocksAndNoUndoFile) {
  const ScratchDir dir;
  MakeSparseImage(dir.Path() / "card.img", ImageBytes);
  const auto result = RunProcess(
      {DISKTEST_CLI, "probe", "--target", "card.img", "--destructive", "--json"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ProbeJson(result)["undo_file"], nullptr);
  EXPECT_EQ(ProbeJson(result)["restored"], false);
  EXPECT_FALSE(fs::exists(dir.Path() / "probe-undo-card.img.bin"));
  EXPECT_NE(FileContents(dir.Path() / "card.img"), std::string(ImageBytes, '\0'));
}

// An undo file already there may be the only copy of an interrupted probe's blocks.
TEST(CliProbe, AnUndoFileAlreadyThereIsNeverOverwritten) {
  const ScratchDir dir;
  MakeImageWithData(dir.Path() / "card.img", ImageBytes);
  const std::string image = FileContents(dir.Path() / "card.img");
  std::ofstream(dir.Path() / "saved.bin") << "blocks of an earlier probe";
  const auto result = RunProcess(
      {DISKTEST_CLI, "probe", "--target", "card.img", "--undo", "saved.bin"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Has(result.err, "an undo file is already at saved.bin")) << result.err;
  EXPECT_EQ(FileContents(dir.Path() / "saved.bin"), "blocks of an earlier probe");
  EXPECT_TRUE(FileContents(dir.Path() / "card.img") == image);
}

struct Usage {
  const char* name;
  std::vector<std::string> args;
  std::string said;
};

class CliProbeUsage : public ::testing::TestWithParam<Usage> {};

// Without --target the probe would take the default target, a disk of the machine.
TEST_P(CliProbeUsage, IsRefusedWithStatusTwoAndNothingWritten) {
  const ScratchDir dir;
  MakeSparseImage(dir.Path() / "card.img", ImageBytes);
  std::vector<std::string> args{DISKTEST_CLI};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto result = RunProcess(args, dir.Path());
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Has(result.err, GetParam().said)) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(FileContents(dir.Path() / "card.img"), std::string(ImageBytes, '\0'));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliProbeUsage,
    ::testing::Values(
        Usage{"no_target", {"probe", "--json"}, "probe needs --target (or --restore)"},
        Usage{"restore_with_target",
              {"probe", "--restore", "undo.bin", "--target", "card.img"},
              "--restore puts the blocks back on the target its undo file names"},
        Usage{"destructive_with_undo",
              {"probe", "--target", "card.img", "--destructive", "--undo", "u.bin"},
              "--destructive saves nothing: it takes no --undo"},
        Usage{"undo_elsewhere",
              {"random", "--target", "card.img", "--undo", "u.bin"},
              "--undo, --restore and --bad-blocks belong to probe"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedRestore {
  const char* name;
  std::string undo;  // the file's contents; empty: none at all
  std::string said;
};

class CliProbeRestoreRefuses : public ::testing::TestWithParam<RefusedRestore> {};

TEST_P(CliProbeRestoreRefuses, AFileThatIsNotAnUndoFileOfThisDevice) {
  const ScratchDir dir;
  MakeImageWithData(dir.Path() / "card.img", ImageBytes);
  const std::string image = FileContents(dir.Path() / "card.img");
  if (!GetParam().undo.empty()) std::ofstream(dir.Path() / "undo.bin") << GetParam().undo;
  const auto result =
      RunProcess({DISKTEST_CLI, "probe", "--restore", "undo.bin"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Has(result.err, GetParam().said)) << result.err;
  EXPECT_TRUE(FileContents(dir.Path() / "card.img") == image);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliProbeRestoreRefuses,
    ::testing::Values(
        RefusedRestore{"missing", "", "cannot open the undo file undo.bin"},
        RefusedRestore{"not_an_undo_file", "some other file",
                       "undo.bin is not an undo file of disktest-cli probe: nothing was written"}),
    [](const auto& info) { return std::string(info.param.name); });

// The undo file of a probe of one image, held against the same image grown: another device.
TEST(CliProbe, RestoreRefusesADeviceOfAnotherSize) {
  const ScratchDir dir;
  MakeImageWithData(dir.Path() / "card.img", ImageBytes);
  BackgroundProcess probe({DISKTEST_CLI, "probe", "--target", "card.img", "--undo", "undo.bin"},
                          dir.Path(), dir.Path() / "probe.log");
  ASSERT_TRUE(PollUntil([&] { return SizeOf(dir.Path() / "undo.bin") >= 100 + 5 * RecordBytes; },
                        60000))
      << probe.Log();
  probe.Signal(SIGKILL);
  fs::resize_file(dir.Path() / "card.img", ImageBytes + MiB);
  const auto result = RunProcess({DISKTEST_CLI, "probe", "--restore", "undo.bin"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Has(result.err, "is not of the size the undo file undo.bin was made for"))
      << result.err;
  EXPECT_TRUE(fs::exists(dir.Path() / "undo.bin"));
}

// When the probe is killed or interrupted: once the undo file holds this many blocks of the
// first pass and this many chunks of the flood (64 KiB each).
struct Moment {
  int blocks;
  int floodChunks;
};

// A probe of an image with data of its own, stopped once its undo file has reached a size, at
// whatever step it had got to by then (saving, writing, reading back, flooding).
class CliProbeAtAMoment : public ::testing::TestWithParam<Moment> {
 protected:
  void SetUp() override {
    MakeImageWithData(dir_.Path() / "card.img", ImageBytes);
    before_ = FileContents(dir_.Path() / "card.img");
    probe_.emplace(
        std::vector<std::string>{DISKTEST_CLI, "probe", "--target", "card.img", "--undo",
                                 "undo.bin"},
        dir_.Path(), dir_.Path() / "probe.log");
    const std::uintmax_t bytes =
        100 + GetParam().blocks * RecordBytes + GetParam().floodChunks * (24 + 65536);
    ASSERT_TRUE(PollUntil([&] { return SizeOf(dir_.Path() / "undo.bin") >= bytes; }, 60000))
        << probe_->Log();
  }

  bool ImageAsBefore() const { return FileContents(dir_.Path() / "card.img") == before_; }

  const ScratchDir dir_;
  std::string before_;
  std::optional<BackgroundProcess> probe_;
};

// Killed: --restore gives back every byte, and a second --restore of the same file changes
// nothing.
TEST_P(CliProbeAtAMoment, KilledRestoreGivesBackEveryByte) {
  probe_->Signal(SIGKILL);
  fs::copy_file(dir_.Path() / "undo.bin", dir_.Path() / "copy.bin");
  const auto restored = RunProcess({DISKTEST_CLI, "probe", "--restore", "undo.bin"}, dir_.Path());
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  EXPECT_FALSE(fs::exists(dir_.Path() / "undo.bin"));
  EXPECT_TRUE(ImageAsBefore());
  const auto again = RunProcess({DISKTEST_CLI, "probe", "--restore", "copy.bin"}, dir_.Path());
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(ImageAsBefore());
}

// Ctrl-C: the probe stops before its next batch, puts every block back, removes the undo file
// and ends as Ctrl-C ends a program (130).
TEST_P(CliProbeAtAMoment, InterruptedPutsEveryByteBackAndEnds) {
  probe_->Signal(SIGINT);
  EXPECT_EQ(probe_->WaitForExit(), 130) << probe_->Log();
  EXPECT_FALSE(fs::exists(dir_.Path() / "undo.bin")) << probe_->Log();
  EXPECT_TRUE(ImageAsBefore());
}

INSTANTIATE_TEST_SUITE_P(Moments, CliProbeAtAMoment,
                         ::testing::Values(Moment{0, 0}, Moment{1, 0}, Moment{7, 0},
                                           Moment{30, 0}, Moment{40, 1}, Moment{40, 3}));


TEST(CliProbe, ARealLoopDeviceIsRealAndAsItWas) {
  const ScratchDir dir;
  MakeImageWithData(dir.Path() / "disk.img", ImageBytes);
  const LoopDevice loop(dir.Path() / "disk.img");
  if (!loop.Attached() && loop.LoopMissing()) GTEST_SKIP() << loop.Problem();
  ASSERT_TRUE(loop.Attached()) << loop.Problem();
  const std::string before = FileContents(loop.Path());
  ASSERT_EQ(before.size(), static_cast<std::size_t>(ImageBytes));
  const auto result = RunProcess(
      {DISKTEST_CLI, "probe", "--target", loop.Path(), "--json"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const nlohmann::json json = ProbeJson(result);
  EXPECT_EQ(json["kind"], "real") << result.out;
  EXPECT_EQ(json["usable_bytes"], ImageBytes);
  EXPECT_EQ(json["unbuffered"], true);
  EXPECT_EQ(json["undo_file"], "probe-undo-" + loop.Name() + ".bin");
  EXPECT_TRUE(FileContents(loop.Path()) == before);
}

}  // namespace
}  // namespace disktest
