// write and verify over a fake device: a loop device over the fault file system's file, which
// claims 4 MiB and keeps 1 MiB. The one pass finds what it keeps, as over a check file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli_summary.h"
#include "device_guard.h"
#include "fault_mount.h"
#include "loop_device.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::FaultMount;
using testing::LoopDevice;
using testing::RunCliWithJson;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;

class FakeDevice : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    mount_ = std::make_unique<FaultMount>(
        FAULT_FS, dir_.Path() / "mount",
        std::vector<std::string>{"--image", (dir_.Path() / "medium.img").string(), "--name",
                                 "medium", "--capacity", std::to_string(4 * MiB), "--store",
                                 std::to_string(MiB), "--lose", GetParam(), "--length",
                                 std::to_string(4 * MiB)});
    if (!mount_->Mounted() && mount_->FuseMissing()) GTEST_SKIP() << mount_->Problem();
    ASSERT_TRUE(mount_->Mounted()) << mount_->Problem();
    const fs::path file = mount_->Folder() / "medium";
    loop_ = std::make_unique<LoopDevice>(file);
    if (!loop_->Attached() && loop_->LoopMissing()) GTEST_SKIP() << loop_->Problem();
    ASSERT_TRUE(testing::MadeByTheTest(*loop_, file)) << loop_->Problem();
    // Past the loop's own cache of the file, which would hand back what was written.
    const auto direct =
        testing::RunProcess({"/usr/sbin/losetup", "--direct-io=on", loop_->Path()}, {}, 30000);
    if (direct.exitCode != 0) GTEST_SKIP() << "no direct I/O for the loop: " << direct.err;
  }
  void TearDown() override {
    loop_.reset();
    mount_.reset();
  }

  ScratchDir dir_;
  std::unique_ptr<FaultMount> mount_;
  // Declared last: detached before the file system goes.
  std::unique_ptr<LoopDevice> loop_;
};

TEST_P(FakeDevice, IsFoundInOnePass) {
  const auto write =
      RunCliWithJson({DISKTEST_CLI, "write", "--target", loop_->Path(), "--destructive"},
                     dir_.Path());
  ASSERT_EQ(write.process.exitCode, 0) << write.process.err;
  EXPECT_EQ(write.json["total_bytes"], 4 * MiB);
  const auto verify =
      RunCliWithJson({DISKTEST_CLI, "verify", "--target", loop_->Path()}, dir_.Path());
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  const auto& capacity = verify.json["damage"]["capacity"];
  ASSERT_FALSE(capacity.is_null()) << verify.process.err;
  EXPECT_EQ(capacity["kind"], std::string(GetParam()) + "s");
  EXPECT_EQ(capacity["real_bytes"], MiB);
  // The device's size is what it announces, all of it the pattern's: what it holds is known.
  EXPECT_NE(verify.process.err.find("bottom line: the medium is fake: it holds 1,048,576 bytes "
                                    "(1.00 MiB, 1.05 MB) of the 4,194,304 bytes"),
            std::string::npos)
      << verify.process.err;
}

INSTANTIATE_TEST_SUITE_P(Losses, FakeDevice, ::testing::Values("wrap", "drop"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace disktest
