// disktest-cli verify over check files that disktest-cli write made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "check_file.h"
#include "platform/instance_posts.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::Has;
using testing::PutWord;
using testing::RunProcess;
using testing::ScratchDir;

// Mostly has disktest-cli write a check file, overwrites single words in it with PutWord, and
// compares what a verify then prints. Damaged blocks go to stdout, one line each, while boxes and
// the end message go to stderr. The write must come first and in the same folder, since verify
// finds Chkfl.txt there by itself.
TEST(CliVerify, ACleanFileGivesNoLineAndExitStatusZero) {
  ScratchDir dir;
  const auto write =
      RunProcess({DISKTEST_CLI, "write", "--size", "1M", "--block", "4K"}, dir.Path());
  ASSERT_EQ(write.exitCode, 0);
  const auto result = RunProcess({DISKTEST_CLI, "verify", "--block", "4K"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(Has(result.err, "Disk Read Test: END !")) << result.err;
}

TEST(CliVerify, EachDamagedBlockIsOneLineOnStdoutAndExitStatusOne) {
  ScratchDir dir;
  ASSERT_EQ(RunProcess({DISKTEST_CLI, "write", "--size", "1M"}, dir.Path()).exitCode, 0);
  // Byte 20 of the third block. The line gives the block's start with the number expected,
  // 131,072(00000003), then the damaged word's own offset with the value found, 131,092(FFFFFFFF).
  PutWord(dir.Path() / "Chkfl.txt", 131072 + 20, 0xFFFFFFFF);
  // The very last word of the file, in block 16 (hex 10), which starts at 983,040: the check must
  // reach a block's end.
  PutWord(dir.Path() / "Chkfl.txt", 1048576 - 4, 0);
  const auto result = RunProcess({DISKTEST_CLI, "verify"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "FileBuff Error At: 131,072(00000003) 131,092(FFFFFFFF)\n"
            "FileBuff Error At: 983,040(00000010) 1,048,572(00000000)\n");
  EXPECT_FALSE(Has(result.err, "Test Read Error")) << "attended mode raises no box for damage";
}

TEST(CliVerify, AMissingCheckFileIsAnOpenErrorWithoutCaption) {
  ScratchDir dir;
  const auto result = RunProcess({DISKTEST_CLI, "verify"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.starts_with("Open File Error !\n")) << result.err;
  EXPECT_TRUE(Has(result.err, "Disk Read Test: END !")) << result.err;
}

TEST(CliVerify, UnattendedItRaisesABoxPerDamagedBlockAndEndsWithTheRestartStep) {
  ScratchDir dir;
  ASSERT_EQ(RunProcess({DISKTEST_CLI, "write", "--size", "256K"}, dir.Path()).exitCode, 0);
  PutWord(dir.Path() / "Chkfl.txt", 0, 0);
  // The restart step leaves its request in this file, which is read back at the end.
  const auto record = dir.Path() / "restarts";
  const auto result = RunProcess(
      {DISKTEST_CLI, "verify", "--size", "1G"}, dir.Path(), 120000,
      {std::string(platform::TestPostsFolderVariable) + "=" + dir.Path().string(), "DISKTEST_RESTART_RECORD=" + record.string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "FileBuff Error At: 0(00000001) 0(00000000)\n");
  const auto boxAt = result.err.find("Disk Test: Test Read Error");
  const auto stepAt = result.err.find("restart step: no other instance is counted; restarting");
  const auto endAt = result.err.find("Disk Read Test: END !");
  // A missing text gives npos, the largest value, which could satisfy the order checks below, so
  // all three must be found first.
  ASSERT_NE(boxAt, std::string::npos) << result.err;
  ASSERT_NE(stepAt, std::string::npos) << result.err;
  ASSERT_NE(endAt, std::string::npos) << result.err;
  EXPECT_LT(boxAt, stepAt);
  EXPECT_LT(stepAt, endAt);
  std::ifstream recorded(record);
  std::string line;
  EXPECT_TRUE(std::getline(recorded, line));
  EXPECT_EQ(line, "restart requested");
}

}  // namespace
}  // namespace disktest
