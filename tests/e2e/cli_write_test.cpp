// disktest-cli write as a person runs it, in an empty scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "direct_io_probe.h"
#include "file_contents.h"
#include "platform/instance_posts.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::RunProcess;
using testing::ScratchDir;
using testing::WordsOf;

TEST(CliWrite, WritesWholeBlocksUpToTheSizeWithTheIncrementPattern) {
  ScratchDir dir;
  const auto result =
      RunProcess({DISKTEST_CLI, "write", "--size", "1000000", "--increment", "3"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("Disk Write Test: END !"), std::string::npos) << result.err;
  const auto words = WordsOf(dir.Path() / "Chkfl.txt");
  // Only whole blocks are written: 1000000 / 65536 gives 15, and 15 * 65536 = 983040 bytes.
  ASSERT_EQ(words.size() * 4, 983040u);
  // A block holds 16384 words of 4 bytes, all with the same value, which grows by the increment
  // from block to block: 3 in the first, 6 in the second, 45 in the fifteenth. ASSERT stops at the
  // first wrong word instead of reporting thousands.
  for (std::size_t i = 0; i < words.size(); ++i) {
    ASSERT_EQ(words[i], 3 * (i / 16384 + 1)) << "word " << i;
  }
}

// A folder its user may not write to: root writes anywhere, so root runs the program as nobody.
TEST(CliWrite, AFolderThatCannotBeWrittenToGivesAnOpenFailure) {
  ScratchDir dir;
  // A separate folder that everyone may write to, handed over through the environment below, so
  // that the check file's folder is the only one that refuses. The scratch directory itself gets
  // 0755 so that another user can pass through it, and work gets 0555: it can be entered, but
  // nothing can be created in it.
  const std::filesystem::path semaphores = dir.Path() / "semaphores";
  const std::filesystem::path work = dir.Path() / "work";
  std::filesystem::create_directory(semaphores);
  std::filesystem::create_directory(work);
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(semaphores.c_str(), 01777);
  ::chmod(work.c_str(), 0555);
  std::vector<std::string> args;
  if (::geteuid() == 0) {
    // setpriv switches to user and group 65534, drops the supplementary groups and then runs the
    // command appended after it.
    args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  for (const char* arg : {DISKTEST_CLI, "write", "--size", "64K"}) args.emplace_back(arg);
  const auto result =
      RunProcess(args, work, 60000,
                 {std::string(platform::TestPostsFolderVariable) + "=" + semaphores.string()});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("Open File Error !"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(work / "Chkfl.txt"));
}

TEST(CliWrite, ABlockLargerThanTheSizeWritesNothingButStillTruncates) {
  ScratchDir dir;
  // Old contents make the truncation visible: a file that was merely left alone would keep its 12
  // bytes.
  std::ofstream(dir.Path() / "Chkfl.txt") << "old contents";
  const auto result = RunProcess(
      {DISKTEST_CLI, "write", "--size", "1000000", "--block", "8M(快速基准)8m"}, dir.Path());
  // Not one whole block fits in the size, yet that counts as a normal end; it also shows that a
  // block text with a label inside is accepted.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Chkfl.txt"), 0u);
}

TEST(CliWrite, BadUsageSaysWhatIsWrongAndWritesNothing) {
  ScratchDir dir;
  // Zero, a negative number, plain text, sizes too large and one far beyond 64 bits must all be
  // refused by naming the option.
  for (const char* block : {"0", "4G", "2G", "-1", "abc", "99999999999999999999t"}) {
    const auto result = RunProcess({DISKTEST_CLI, "write", "--block", block}, dir.Path());
    EXPECT_EQ(result.exitCode, 2) << block;
    EXPECT_NE(result.err.find("--block"), std::string::npos) << result.err;
  }
  const auto unknown = RunProcess({DISKTEST_CLI, "write", "--bogus"}, dir.Path());
  EXPECT_EQ(unknown.exitCode, 2);
  const auto none = RunProcess({DISKTEST_CLI}, dir.Path());
  EXPECT_EQ(none.exitCode, 2);
  // Checked once at the end, which covers every run above because they share the directory.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Chkfl.txt"));
}

TEST(CliWrite, AnOpenFailureIsReportedWithExitStatusOne) {
  ScratchDir dir;
  // A directory in the check file's place cannot be opened for writing even by root, so this needs
  // no change of user.
  std::filesystem::create_directory(dir.Path() / "Chkfl.txt");
  const auto result = RunProcess({DISKTEST_CLI, "write", "--size", "64K"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Disk Test: Open File Error !"), std::string::npos) << result.err;
  // The closing line is printed even when the open failed.
  EXPECT_NE(result.err.find("Disk Write Test: END !"), std::string::npos) << result.err;
}

TEST(CliWrite, JsonSummaryTellsRunStateAndBytes) {
  ScratchDir dir;
  const auto result =
      RunProcess({DISKTEST_CLI, "write", "--size", "128K", "--json", "-C", dir.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("\"run_state\": 1"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"total_bytes\": 131072"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace disktest

namespace disktest {
namespace {

// Before, "/4G" was read as a size text, which gives 0: the write filled the whole free space.
TEST(CliWrite, SizeIsReadAsTheWindowReadsItsCommandLine) {
  testing::ScratchDir dir;
  // The slash must not spoil the size: 64K is 65536 bytes, or 16 blocks of 4K. The limit of 5
  // seconds keeps the run from filling the disk if the size were read as 0.
  const auto result = testing::RunProcess(
      {DISKTEST_CLI, "write", "--size", "/64K", "--block", "4K", "--seconds", "5"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Chkfl.txt"), 65536u);
}

TEST(CliWrite, HelpSaysThatSecondsZeroMeansNoStop) {
  const auto result = testing::RunProcess({DISKTEST_CLI, "--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("0: no stop"), std::string::npos) << result.out;
}

// Before, a summary lost on a full device still gave exit status 0.
TEST(CliWrite, AJsonSummaryThatCannotBeWrittenIsExitStatusOne) {
  testing::ScratchDir dir;
  const auto result = testing::RunProcess(
      {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full", DISKTEST_CLI, "write", "--size", "64K",
       "--json"},
      dir.Path());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("JSON summary could not be written"), std::string::npos)
      << result.err;
}

TEST(CliWrite, SecondsPressesStopAndLeavesWholeBlocks) {
  testing::ScratchDir dir;
  // Writing 100G in 512-byte blocks straight through to the medium cannot finish in 2 seconds, so
  // the time limit is what ends the run.
  const auto result = testing::RunProcess({DISKTEST_CLI, "write", "--seconds", "2", "--size",
                                           "100G", "--block", "512", "--write-through"},
                                          dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("Disk Write Test: END !"), std::string::npos);
  // More than a second passed: at least one progress line.
  EXPECT_NE(result.err.find("  moved "), std::string::npos) << result.err;
  const auto size = std::filesystem::file_size(dir.Path() / "Chkfl.txt");
  EXPECT_GT(size, 0u);
  // A stop takes effect between blocks, so no partial block is left at the end.
  EXPECT_EQ(size % 512, 0u);
}

// Stop zeroes TotalBytes, so only the worker's own count tells what a stopped test moved.
TEST(CliWrite, JsonOfAStoppedTestGivesTheBytesTheWorkerMoved) {
  ScratchDir dir;
  const auto result =
      RunProcess({DISKTEST_CLI, "write", "--seconds", "1", "--size", "100G", "--block", "4K",
                  "--write-through", "--json", "-C", dir.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto summary = nlohmann::json::parse(result.out);
  const auto size = std::filesystem::file_size(dir.Path() / "Chkfl.txt");
  EXPECT_GT(size, 0u);
  // The file's length is the independent measure here: what the summary counts must match what
  // reached the file.
  EXPECT_EQ(summary["bytes_moved"], size);
}

// Stop with blocks in flight: the write waits for each of them and counts it, so the file holds
// exactly what the summary says was written, and all of it verifies.
TEST(CliWrite, AStoppedQueuedWriteCountsEveryBlockThatWentOut) {
  ScratchDir dir;
  // Skipped where the scratch directory's file system does not take unbuffered opens.
  if (const std::string problem = testing::NoUnbufferedOpenIn(dir.Path()); !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  // Both depths use the same check file, so the second write must also leave nothing of a longer
  // first one, or the size would not match its count.
  for (const char* depth : {"4", "32"}) {
    SCOPED_TRACE(depth);
    const auto write = RunProcess({DISKTEST_CLI, "write", "--unbuffered", "--queue-depth", depth,
                                   "--seconds", "1", "--size", "100G", "--block", "4K", "--json"},
                                  dir.Path());
    EXPECT_EQ(write.exitCode, 0) << write.err;
    const auto written = nlohmann::json::parse(write.out);
    // Confirms that the time limit ended the write, since a finished one would not test blocks in
    // flight.
    EXPECT_EQ(written["stopped"], true);
    EXPECT_EQ(written["blocks_in_flight"], std::stoi(depth));
    const auto size = std::filesystem::file_size(dir.Path() / "Chkfl.txt");
    EXPECT_GT(size, 0u);
    EXPECT_EQ(written["bytes_moved"], size);
    // The same 4K block as the write, because the expected value of a word depends on the number
    // of its block.
    const auto verify = RunProcess({DISKTEST_CLI, "verify", "--unbuffered", "--queue-depth",
                                    depth, "--block", "4K", "--json"},
                                   dir.Path());
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    const auto verified = nlohmann::json::parse(verify.out);
    // The verify must cover the whole file as well as find nothing wrong; zero lines alone could
    // also come from checking too little.
    EXPECT_EQ(verified["total_bytes"], size);
    EXPECT_EQ(verified["line_count"], 0);
  }
}

}  // namespace
}  // namespace disktest
