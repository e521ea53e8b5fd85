// disktest-cli replay as a person runs it: a trace log and an image in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

TEST(CliReplay, ReplaysTheLogOnceAndEndsWithRunStateFour) {
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "image.img", std::uintmax_t{1} << 30);
  testing::WriteTraceLog(dir.Path() / "KubDiskTest.Log", {{3000000, 4096}, {2097136, 8192}});
  const auto result = RunProcess(
      {DISKTEST_CLI, "replay", "--target", "image.img", "--json", "-C", dir.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.err, "END !")) << result.err;
  EXPECT_TRUE(Has(result.out, "\"run_state\": 4")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_bytes\": 12288")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_size\": \"1,073,741,824\"")) << result.out;
}

TEST(CliReplay, AMissingLogIsOneBoxWithoutEndAndRunStateStaysZero) {
  ScratchDir dir;
  const auto result =
      RunProcess({DISKTEST_CLI, "replay", "--target", "image.img", "--json"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Open Log File Error !\n");
  EXPECT_TRUE(Has(result.out, "\"run_state\": 0")) << result.out;
}

}  // namespace
}  // namespace disktest
