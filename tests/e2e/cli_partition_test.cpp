// disktest-cli over a loop device with a partition table: a partition where a whole device is
// needed is named as one, a whole device whose partition is mounted is refused, and the
// pattern over a partition stays inside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli_summary.h"
#include "device_guard.h"
#include "ext4_mount.h"
#include "file_contents.h"
#include "loop_device.h"
#include "partition_table.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::CliSummary;
using testing::RunCliWithJson;
using testing::SectorBytes;

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t imageBytes = 8 * MiB;
constexpr std::uint32_t firstSector = 2048;
constexpr std::uint32_t partitionSectors = 8192;
constexpr std::int64_t partitionStart = firstSector * SectorBytes;
constexpr std::int64_t partitionBytes = partitionSectors * SectorBytes;

class CliPartition : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeImageOfNoise(image_, imageBytes);
    testing::WriteOnePartitionTable(image_, firstSector, partitionSectors);
    loop_ = std::make_unique<testing::LoopDevice>(image_);
    if (!loop_->Attached() && loop_->LoopMissing()) GTEST_SKIP() << loop_->Problem();
    ASSERT_TRUE(testing::MadeByTheTest(*loop_, image_)) << loop_->Problem();
    std::string problem;
    partition_ = testing::AddPartitions(*loop_, problem);
    ASSERT_FALSE(partition_.empty()) << problem;
  }
  void TearDown() override { loop_.reset(); }

  CliSummary Run(std::vector<std::string> args) {
    args.insert(args.begin(), DISKTEST_CLI);
    return RunCliWithJson(args, dir_.Path());
  }

  // Refused for why on stderr with exit status 1; no undo file left in the folder.
  void ExpectRefused(const std::vector<std::string>& args, const std::string& why) {
    std::vector<std::string> command = {DISKTEST_CLI};
    command.insert(command.end(), args.begin(), args.end());
    const auto run = testing::RunProcess(command, dir_.Path());
    EXPECT_EQ(run.exitCode, 1) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find(why), std::string::npos) << args[0] << ": " << run.err;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      EXPECT_FALSE(entry.path().filename().string().find("undo") != std::string::npos)
          << entry.path();
    }
  }

  testing::ScratchDir dir_;
  fs::path image_ = dir_.Path() / "disk.img";
  std::unique_ptr<testing::LoopDevice> loop_;
  std::string partition_;
};

TEST_F(CliPartition, APartitionWhereAWholeDeviceIsNeededIsNamedAndLeftAlone) {
  const auto before = testing::ReadBytes(image_, 0, imageBytes);
  const std::string why =
      partition_ + " is a partition of " + loop_->Path() + ": a whole device is needed";
  ExpectRefused({"probe", "--target", partition_}, why);
  ExpectRefused({"verify", "--target", partition_, "--read-write"}, why);
  EXPECT_EQ(testing::ReadBytes(image_, 0, imageBytes), before);
}

TEST_F(CliPartition, AWholeDeviceWithAMountedPartitionIsRefusedWithNothingWritten) {
  const testing::Ext4Mount mount(partition_, dir_.Path() / "mounted");
  if (!mount.Mounted()) GTEST_SKIP() << mount.Problem();
  // What lies before the partition (the table among it) is what the refusals must not touch.
  const auto before = testing::ReadBytes(image_, 0, partitionStart);
  const std::string why = loop_->Path() + " is in use: " + partition_ + " is mounted on " +
                          fs::canonical(dir_.Path() / "mounted").string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"write", "--target", loop_->Path(), "--destructive"},
        std::vector<std::string>{"verify", "--target", loop_->Path()},
        std::vector<std::string>{"verify", "--target", loop_->Path(), "--read-write"},
        std::vector<std::string>{"probe", "--target", loop_->Path()},
        std::vector<std::string>{"probe", "--target", loop_->Path(), "--destructive"}}) {
    ExpectRefused(args, why);
  }
  EXPECT_EQ(testing::ReadBytes(image_, 0, partitionStart), before);
}

// The pattern over a partition starts at the partition's first byte and ends at its last: the
// table before it and the data after it stay as they were, and the verify finds it whole.
TEST_F(CliPartition, ThePatternOverAPartitionStaysInsideIt) {
  const auto head = testing::ReadBytes(image_, 0, partitionStart);
  const std::int64_t tailStart = partitionStart + partitionBytes;
  const auto tail = testing::ReadBytes(image_, tailStart, imageBytes - tailStart);
  const CliSummary write =
      Run({"write", "--target", partition_, "--destructive", "--block", "64K"});
  ASSERT_EQ(write.process.exitCode, 0) << write.process.err;
  EXPECT_EQ(write.json["total_bytes"], partitionBytes);
  EXPECT_EQ(testing::ReadBytes(image_, 0, partitionStart), head);
  EXPECT_EQ(testing::ReadBytes(image_, tailStart, imageBytes - tailStart), tail);
  // Block 1's first word is 1 x the increment, at the partition's first byte.
  const auto first = testing::ReadBytes(image_, partitionStart, 4);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  const CliSummary verify = Run({"verify", "--target", partition_, "--block", "64K"});
  EXPECT_EQ(verify.process.exitCode, 0) << verify.process.err;
  EXPECT_EQ(verify.json["total_bytes"], partitionBytes);
}

}  // namespace
}  // namespace disktest
