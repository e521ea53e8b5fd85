// disktest-cli random as a person runs it, against image files in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

void MakeImage(const std::filesystem::path& path, std::uintmax_t size) {
  std::ofstream{path};
  std::filesystem::resize_file(path, size);
}

TEST(CliRandom, ReadsTheTargetUntilStopAndEndsWithRunStateThree) {
  ScratchDir dir;
  MakeImage(dir.Path() / "image.img", std::uintmax_t{1} << 30);
  const auto result = RunProcess({DISKTEST_CLI, "random", "--target", "image.img", "--request",
                                  "128K", "--seconds", "1", "--json"},
                                 dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.err, "END !")) << result.err;
  EXPECT_TRUE(Has(result.out, "\"run_state\": 3")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_size\": \"1,073,741,824\"")) << result.out;
}

TEST(CliRandom, ARequestOfNothingStillEndsOnStop) {
  ScratchDir dir;
  MakeImage(dir.Path() / "image.img", 1 << 20);
  const auto result = RunProcess({DISKTEST_CLI, "random", "--target", "image.img", "--request", "0",
                                  "--seconds", "1", "--json"},
                                 dir.Path(), 30000);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.out, "\"run_state\": 3")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_bytes\": 0")) << result.out;
}

TEST(CliRandom, FailuresToOpenOrToHoldARequestAreReportedWithExitStatusOne) {
  ScratchDir dir;
  MakeImage(dir.Path() / "small.img", 4096);
  const auto missing = RunProcess({DISKTEST_CLI, "random", "--target", "missing.img"}, dir.Path());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(Has(missing.err, "Open File Error !\nEND !\n")) << missing.err;

  const auto small = RunProcess({DISKTEST_CLI, "random", "--target", "small.img"}, dir.Path());
  EXPECT_EQ(small.exitCode, 1);
  EXPECT_TRUE(Has(small.err,
                  "The target of 4,096 bytes is smaller than one request of "
                  "8,388,608 bytes: nothing is read.\nEND !\n"))
      << small.err;
}

}  // namespace
}  // namespace disktest
