// disktest-cli probe on fakes the fault file system plays: a file that announces more than its
// image holds and wraps or drops what lies beyond, and one with unreadable ranges. The verdict is
// checked against the fake the test built, and the image under the mount must be as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "background_process.h"
#include "fault_mount.h"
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
using testing::FaultMount;
using testing::FileContents;
using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t Announced = 64 * MiB;

struct Fake {
  const char* name;
  std::int64_t stored;
  std::vector<std::string> options;  // beyond --capacity, --store and --length
  const char* kind;
  std::int64_t usable;
  std::vector<std::int64_t> badOffsets;  // places the probe must name, beyond the edge's
};

// Fakes without places of their own: one that wraps at 16 MiB, one that drops to zeros.
Fake Wraps() { return {"wraps", 16 * MiB, {"--lose", "wrap"}, "wraps", 16 * MiB, {}}; }
Fake Drops() {
  return {"drops", 20 * MiB + 3 * 4096, {"--lose", "drop"}, "drops", 20 * MiB + 3 * 4096, {}};
}

template <typename Param>
class ProbeFaultOn : public ::testing::TestWithParam<Param> {
 protected:
  // Mounts the fake over an image of its stored size holding data of its own; false (and the
  // test skips) without FUSE.
  bool Mount(const Fake& fake) {
    testing::MakeSparseImage(image_, static_cast<std::uintmax_t>(fake.stored));
    std::mt19937 random(11);
    std::fstream out(image_, std::ios::binary | std::ios::in | std::ios::out);
    std::string noise(static_cast<std::size_t>(2 * MiB), '\0');
    for (char& c : noise) c = static_cast<char>(random());
    out.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    out.close();
    std::vector<std::string> options{"--image", image_.string(), "--name", "card.img",
                                     "--capacity", std::to_string(Announced),
                                     "--store", std::to_string(fake.stored),
                                     "--length", std::to_string(Announced)};
    options.insert(options.end(), fake.options.begin(), fake.options.end());
    mount_ = std::make_unique<FaultMount>(FAULT_FS, mountFolder_, options);
    return mount_->Mounted();
  }

  ScratchDir dir_;
  fs::path image_ = dir_.Path() / "medium.img";
  fs::path mountFolder_ = dir_.Path() / "mount";
  std::unique_ptr<FaultMount> mount_;
};

class ProbeFault : public ProbeFaultOn<Fake> {};

#define MOUNT_OR_SKIP(fake)                                       \
  if (!Mount(fake)) {                                             \
    if (mount_->FuseMissing()) GTEST_SKIP() << mount_->Problem(); \
    FAIL() << mount_->Problem();                                  \
  }

TEST_P(ProbeFault, FindsTheFakeAndLeavesTheImageAsItWas) {
  const Fake& fake = GetParam();
  MOUNT_OR_SKIP(fake);
  const std::string before = FileContents(image_);
  const auto result = RunProcess({DISKTEST_CLI, "probe", "--target",
                                  (mountFolder_ / "card.img").string(), "--json",
                                  "--bad-blocks", "bad.txt"},
                                 dir_.Path());
  EXPECT_EQ(result.exitCode, std::string(fake.kind) == "real" ? 0 : 1) << result.err;
  const auto json = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_TRUE(json.is_object()) << result.out << result.err << mount_->Log();
  EXPECT_EQ(json["kind"], fake.kind);
  EXPECT_EQ(json["announced_bytes"], Announced);
  EXPECT_EQ(json["usable_bytes"], fake.usable);
  EXPECT_EQ(json["restored"], true);
  // Where nothing reads bad, the floods past a larger cache come on top.
  EXPECT_LE(json["bytes_written"].get<std::int64_t>(),
            2 * MiB + (json["kind"] == "real" ? ProbeDeepFloodBytes : 0));
  std::vector<std::int64_t> bad;
  for (const auto& place : json["places"]) {
    if (place["found"] != "good") bad.push_back(place["offset"].get<std::int64_t>());
  }
  for (const std::int64_t offset : fake.badOffsets) {
    EXPECT_NE(std::find(bad.begin(), bad.end(), offset), bad.end()) << offset;
  }
  // No place below the edge is called bad but the damage the fake was given (in a wrap, places
  // below it hold the blocks written beyond it).
  for (const std::int64_t offset : bad) {
    if (offset >= fake.usable || json["kind"] == "wraps") continue;
    EXPECT_NE(std::find(fake.badOffsets.begin(), fake.badOffsets.end(), offset),
              fake.badOffsets.end())
        << offset;
  }
  std::sort(bad.begin(), bad.end());
  std::string list;
  for (const std::int64_t offset : bad) list += std::to_string(offset / 4096) + "\n";
  EXPECT_EQ(FileContents(dir_.Path() / "bad.txt"), list);
  EXPECT_TRUE(FileContents(image_) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Fakes, ProbeFault,
    ::testing::Values(
        Fake{"real", Announced, {}, "real", Announced, {}},
        Fake{"wraps_at_16MiB", 16 * MiB, {"--lose", "wrap"}, "wraps", 16 * MiB, {0, 16 * MiB}},
        Fake{"wraps_at_24MiB", 24 * MiB, {"--lose", "wrap"}, "wraps", 24 * MiB, {}},
        Fake{"drops_to_zeros", 20 * MiB + 3 * 4096, {"--lose", "drop"}, "drops",
             20 * MiB + 3 * 4096, {Announced - 4096}},
        Fake{"drops_to_ones", 40 * MiB - 4096,
             {"--lose", "drop", "--ones",
              std::to_string(40 * MiB - 4096) + "+" + std::to_string(24 * MiB + 4096)},
             "drops", 40 * MiB - 4096, {Announced - 4096}},
        Fake{"damaged",
             Announced,
             {"--read-error", std::to_string(8 * MiB) + "+4096", "--read-error",
              std::to_string(50 * MiB) + "+512"},
             "damaged", Announced, {8 * MiB, 50 * MiB}}),
    [](const auto& info) { return std::string(info.param.name); });

// Killed once the undo file holds this many blocks, on a fake that wraps (where two of the
// probe's writes land on one block, and only putting back last saved first gives the first
// contents back), --restore gives back every byte of the image.
class ProbeFaultKilled : public ProbeFault {};

TEST_F(ProbeFaultKilled, OnAWrapRestoreGivesBackEveryByte) {
  const Fake fake = Wraps();
  for (const int blocks : {3, 20, 40}) {
    MOUNT_OR_SKIP(fake);
    const std::string before = FileContents(image_);
    const fs::path undo = dir_.Path() / "undo.bin";
    {
      testing::BackgroundProcess probe(
          {DISKTEST_CLI, "probe", "--target", (mountFolder_ / "card.img").string(), "--undo",
           undo.string()},
          dir_.Path(), dir_.Path() / "probe.log");
      ASSERT_TRUE(testing::PollUntil(
          [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(undo, error);
            return !error && size >= 100 + static_cast<std::uintmax_t>(blocks) * (24 + 4096);
          },
          60000))
          << probe.Log();
      probe.Signal(SIGKILL);
    }
    const auto restored = RunProcess({DISKTEST_CLI, "probe", "--restore", undo.string()});
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
    mount_.reset();
    EXPECT_TRUE(FileContents(image_) == before) << blocks;
  }
}

// A loop device over the fake's file wraps as the file does.
TEST_F(ProbeFault, ALoopDeviceOverAWrappingFakeWraps) {
  const Fake fake = Wraps();
  MOUNT_OR_SKIP(fake);
  const std::string before = FileContents(image_);
  {
    const testing::LoopDevice loop(mountFolder_ / "card.img");
    if (!loop.Attached() && loop.LoopMissing()) GTEST_SKIP() << loop.Problem();
    ASSERT_TRUE(loop.Attached()) << loop.Problem();
    const auto result =
        RunProcess({DISKTEST_CLI, "probe", "--target", loop.Path(), "--json"}, dir_.Path());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const auto json = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << result.out << result.err;
    EXPECT_EQ(json["kind"], "wraps");
    EXPECT_EQ(json["usable_bytes"], 16 * MiB);
    EXPECT_EQ(json["restored"], true);
  }
  mount_.reset();
  EXPECT_TRUE(FileContents(image_) == before);
}

// The list of bad blocks is what mke2fs -l reads: a file system made on a loop device over the
// fake leaves them out.
TEST_F(ProbeFault, MkfsTakesTheBadBlockList) {
  const Fake fake{
      "damaged", Announced, {"--read-error", std::to_string(8 * MiB) + "+4096"}, "damaged",
      Announced, {8 * MiB}};
  MOUNT_OR_SKIP(fake);
  const auto probe = RunProcess({DISKTEST_CLI, "probe", "--target",
                                 (mountFolder_ / "card.img").string(), "--bad-blocks",
                                 "bad.txt"},
                                dir_.Path());
  EXPECT_EQ(probe.exitCode, 1) << probe.err;
  ASSERT_EQ(FileContents(dir_.Path() / "bad.txt"), "2048\n");
  const testing::LoopDevice loop(mountFolder_ / "card.img");
  if (!loop.Attached() && loop.LoopMissing()) GTEST_SKIP() << loop.Problem();
  ASSERT_TRUE(loop.Attached()) << loop.Problem();
  constexpr const char* mke2fs = "/usr/sbin/mke2fs";
  constexpr const char* dumpe2fs = "/usr/sbin/dumpe2fs";
  if (!fs::exists(mke2fs) || !fs::exists(dumpe2fs)) GTEST_SKIP() << "no e2fsprogs here";
  const auto made = RunProcess({mke2fs, "-F", "-q", "-t", "ext4", "-b", "4096", "-l",
                                (dir_.Path() / "bad.txt").string(), loop.Path()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto listed = RunProcess({dumpe2fs, "-b", loop.Path()});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "2048\n");
}

// A fake whose last writes, of cacheBytes, read back from a cache in front of the medium, as
// they would to a probe that reads right after writing: behind each cache the probe still finds
// the kind and the real size, puts every block back, and bounds a cache it saw lose data.
struct CachedFake {
  const char* name;
  Fake fake;
  std::int64_t cacheBytes;
};

class ProbeBehindACache : public ProbeFaultOn<CachedFake> {};

TEST_P(ProbeBehindACache, FindsTheKindAndTheRealSizeOnALoopDevice) {
  const CachedFake& c = GetParam();
  Fake fake = c.fake;
  fake.options.insert(fake.options.end(),
                      {"--cache", "honest", "--cache-size", std::to_string(c.cacheBytes)});
  MOUNT_OR_SKIP(fake);
  const std::string before = FileContents(image_);
  {
    // Past the loop device's page cache, so that the fake's cache is the only one.
    const testing::LoopDevice loop(mountFolder_ / "card.img", testing::LoopCaching::Direct);
    if (!loop.Attached() && loop.LoopMissing()) GTEST_SKIP() << loop.Problem();
    ASSERT_TRUE(loop.Attached()) << loop.Problem();
    const auto result =
        RunProcess({DISKTEST_CLI, "probe", "--target", loop.Path(), "--json"}, dir_.Path());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const auto json = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << result.out << result.err;
    EXPECT_EQ(json["kind"], fake.kind);
    EXPECT_EQ(json["usable_bytes"], fake.usable);
    EXPECT_EQ(json["restored"], true);
    if (json["kind"] == "drops") {
      ASSERT_FALSE(json["write_cache_bytes"].is_null()) << result.out;
      EXPECT_GE(json["write_cache_bytes"].get<std::int64_t>(), c.cacheBytes - 4096);
    }
  }
  mount_.reset();
  EXPECT_TRUE(FileContents(image_) == before);
}

constexpr std::int64_t KiB = 1024;

INSTANTIATE_TEST_SUITE_P(
    Caches, ProbeBehindACache,
    ::testing::Values(CachedFake{"wraps_64KiB", Wraps(), 64 * KiB},
                      CachedFake{"wraps_1MiB", Wraps(), 1 * MiB},
                      CachedFake{"wraps_4MiB", Wraps(), 4 * MiB},
                      CachedFake{"drops_64KiB", Drops(), 64 * KiB},
                      CachedFake{"drops_256KiB", Drops(), 256 * KiB},
                      CachedFake{"drops_1MiB", Drops(), 1 * MiB},
                      CachedFake{"drops_4MiB", Drops(), 4 * MiB}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
