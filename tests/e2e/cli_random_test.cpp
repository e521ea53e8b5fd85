// disktest-cli random as a person runs it, against image files in a scratch directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "background_process.h"
#include "core/size_text.h"

#include "poll_until.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "strace_injection.h"
#include "target_files.h"

namespace disktest {
namespace {

using testing::Has;
using testing::MakeSparseImage;
using testing::RunProcess;
using testing::ScratchDir;

TEST(CliRandom, ReadsTheTargetUntilStopAndEndsWithRunStateThree) {
  ScratchDir dir;
  // The shift starts from a std::uintmax_t, as the size parameter can exceed an int. 1 << 30 is
  // 1,073,741,824 bytes, the number the JSON must show grouped as total_size, whatever the run
  // managed to read in its second.
  MakeSparseImage(dir.Path() / "image.img", std::uintmax_t{1} << 30);
  const auto result = RunProcess({DISKTEST_CLI, "random", "--target", "image.img", "--request",
                                  "128K", "--seconds", "1", "--json"},
                                 dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.err, "END !")) << result.err;
  EXPECT_TRUE(Has(result.out, "\"run_state\": 3")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_size\": \"1,073,741,824\"")) << result.out;
}

// Long enough for the timer's first interval line (its first tick only takes the count).
TEST(CliRandom, TheJsonsSpeedAndIntervalsAreWhatTheRunDid) {
  ScratchDir dir;
  MakeSparseImage(dir.Path() / "image.img", 64 << 20);
  const auto begun = std::chrono::steady_clock::now();
  const auto result = RunProcess({DISKTEST_CLI, "random", "--target", "image.img", "--request",
                                  "64K", "--seconds", "11", "--json"},
                                 dir.Path());
  // The clock is started before the process is launched and read after it has ended, so this span
  // encloses the run's own elapsed_seconds and serves as its upper bound.
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - begun;
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto summary = nlohmann::json::parse(result.out);
  const auto moved = summary["bytes_moved"].get<std::int64_t>();
  const double elapsed = summary["elapsed_seconds"].get<double>();
  // Without this a run that read nothing would pass the speed check, 0 against 0.
  ASSERT_GT(moved, 0);
  EXPECT_GE(elapsed, 10.5);
  EXPECT_LE(elapsed, wall.count());
  const double speed = static_cast<double>(moved) / elapsed;
  // The tolerance is one percent plus one byte a second, which leaves room for rounding in the
  // printed numbers.
  EXPECT_NEAR(summary["speed_bytes_per_second"].get<double>(), speed, speed / 100 + 1);

  const auto& intervals = summary["intervals"];
  const auto& lines = summary["interval_lines"];
  // Ticks are 5 seconds apart: the one near 5 s takes the count and the one near 10 s gives the
  // first line, inside the 11 seconds asked for. The size check after it must stop the test on a
  // mismatch, since the loop uses one index for both arrays.
  ASSERT_GE(intervals.size(), 1u) << result.out;
  ASSERT_EQ(intervals.size(), lines.size());
  std::int64_t intervalBytes = 0;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const auto bytes = intervals[i]["bytes"].get<std::int64_t>();
    EXPECT_EQ(intervals[i]["seconds"], 5);
    EXPECT_GT(bytes, 0);
    // Integer division, so the fraction is dropped: 12 bytes over 5 seconds would be 2 a second.
    EXPECT_EQ(intervals[i]["bytes_per_second"], bytes / 5);
    EXPECT_EQ(lines[i], Grouped(bytes / 5));
    intervalBytes += bytes;
  }
  // At most, not equal: bytes read before the first tick or after the last one belong to the total
  // but to no interval.
  EXPECT_LE(intervalBytes, moved);
}

// Reads of zero bytes never add to the total, so only the time limit can end this run.
TEST(CliRandom, ARequestOfNothingStillEndsOnStop) {
  ScratchDir dir;
  MakeSparseImage(dir.Path() / "image.img", 1 << 20);
  const auto result = RunProcess({DISKTEST_CLI, "random", "--target", "image.img", "--request", "0",
                                  "--seconds", "1", "--json"},
                                 dir.Path(), 30000);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.out, "\"run_state\": 3")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_bytes\": 0")) << result.out;
}

TEST(CliRandom, FailuresToOpenOrToHoldARequestAreReportedWithExitStatusOne) {
  ScratchDir dir;
  MakeSparseImage(dir.Path() / "small.img", 4096);
  const auto missing = RunProcess({DISKTEST_CLI, "random", "--target", "missing.img"}, dir.Path());
  EXPECT_EQ(missing.exitCode, 1);
  // The box, then why the open failed.
  EXPECT_TRUE(Has(missing.err,
                  "Open File Error !\ndisktest-cli: the file could not be opened: The system "
                  "cannot find the file specified.\nEND !\n"))
      << missing.err;

  // No --request is given, so the default of 8,388,608 bytes applies, and the 4,096 byte image
  // cannot hold even one.
  const auto small = RunProcess({DISKTEST_CLI, "random", "--target", "small.img"}, dir.Path());
  EXPECT_EQ(small.exitCode, 1);
  EXPECT_TRUE(Has(small.err,
                  "The target of 4,096 bytes is smaller than one request of "
                  "8,388,608 bytes: nothing is read.\nEND !\n"))
      << small.err;
}

// The resident memory a process allocated (not the file pages it maps, which the page cache
// moves) in KiB, 0 once it is gone.
std::uint64_t AllocatedKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  // Word by word is enough, as each line of the status file begins with its key and the number
  // follows. The loop is not entered when the file could not be opened.
  while (status >> key) {
    if (key == "RssAnon:") {
      std::uint64_t kib = 0;
      status >> kib;
      return kib;
    }
  }
  // Also reached for a process that has exited but is not yet waited for: its status file still
  // exists, without memory lines.
  return 0;
}

// The one child of a process.
pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  // Stays 0 when the list is empty or cannot be opened, which callers take as no child yet.
  pid_t child = 0;
  children >> child;
  return child;
}

// Every read of the target fails (the loader's two reads pass), through strace's fault
// injection; each failure is a "Read Error" box.
std::vector<std::string> UnderReadErrors(const std::vector<std::string>& args) {
  std::vector<std::string> program{DISKTEST_CLI};
  program.insert(program.end(), args.begin(), args.end());
  // Calls are counted from 1: the first two pread64 calls go through, the third and all later ones
  // return EIO.
  return testing::UnderStrace({"/dev/null", {}, "pread64", "pread64:error=EIO:when=3+"},
                              program);
}

// Before, every box was kept: the program grew by megabytes a second in a storm of errors.
TEST(CliRandom, TheMemoryStaysFlatOverAStormOfReadErrors) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer holds freed memory back in its quarantine, so the allocated "
                  "size grows without a leak; the plain build checks the bound";
#endif
  ScratchDir dir;
  MakeSparseImage(dir.Path() / "image.img", 64 << 20);
  testing::BackgroundProcess storm(
      UnderReadErrors({"random", "--target", "image.img", "--request", "4K", "--seconds", "10"}),
      dir.Path(), dir.Path() / "storm.log");
  pid_t program = 0;
  std::uint64_t first = 0;
  // The background process is strace, so the program to measure is its child. The baseline is
  // taken anew on each poll until a box is in the log, which keeps start-up allocations from
  // counting as growth.
  ASSERT_TRUE(testing::PollUntil([&] {
    program = ChildOf(storm.Pid());
    first = program != 0 ? AllocatedKiB(program) : 0;
    return first != 0 && Has(storm.Log(), "Read Error");
  }));
  std::uint64_t highest = first;
  // Samples about every 10 ms and ends when the size reads 0, that is, once the program has gone.
  while (const std::uint64_t now = AllocatedKiB(program)) {
    highest = std::max(highest, now);
    ::usleep(10000);
  }
  EXPECT_EQ(storm.WaitForExit(), 1);
  const std::string log = storm.Log();
  std::size_t errors = 0;
  for (std::size_t at = log.find("Read Error"); at != std::string::npos;
       at = log.find("Read Error", at + 1)) {
    ++errors;
  }
  // The floor gives the bound below its meaning: 64 bytes kept for each of 10,000 errors would be
  // 625 KiB, over the 512 allowed. The subtraction cannot wrap, since highest starts at first.
  ASSERT_GT(errors, 10000u) << "too few errors to tell";
  EXPECT_LT(highest - first, 512u) << errors << " errors; KiB from " << first << " to " << highest;
}

TEST(CliRandom, TheJsonCountsEveryBoxAndKeepsTheFirstFew) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace";
  ScratchDir dir;
  MakeSparseImage(dir.Path() / "image.img", 64 << 20);
  const auto result = RunProcess(
      UnderReadErrors(
          {"random", "--target", "image.img", "--request", "4K", "--seconds", "1", "--json"}),
      dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  const auto summary = nlohmann::json::parse(result.out);
  std::size_t shown = 0;
  for (std::size_t at = result.err.find("Read Error\n"); at != std::string::npos;
       at = result.err.find("Read Error\n", at + 1)) {
    ++shown;
  }
  // The cap of 300 kept boxes shows only when more than 300 were raised.
  ASSERT_GT(shown, 300u);
  EXPECT_EQ(summary["boxes"].size(), 300u);
  // One entry for each distinct text, however many boxes were dropped from the list: after 5,000
  // read errors, boxes holds 300 while the first count says 5,000.
  ASSERT_EQ(summary["box_counts"].size(), 2u);
  EXPECT_EQ(summary["box_counts"][0]["text"], "Read Error");
  EXPECT_EQ(summary["box_counts"][0]["count"], shown);
  EXPECT_EQ(summary["box_counts"][1]["text"], "END !");
}

// Before, a longer name was cut to 255 characters, and another file was opened.
TEST(CliRandom, ATargetLongerThanTheWindowsBoxTakesIsBadUsage) {
  ScratchDir dir;
  const std::string name(255, 't');
  MakeSparseImage(dir.Path() / name, 1 << 20);
  const auto tooLong = RunProcess({DISKTEST_CLI, "random", "--target", name + "x"}, dir.Path());
  // Status 2 is bad usage; a file that merely failed to open would give 1.
  EXPECT_EQ(tooLong.exitCode, 2);
  EXPECT_TRUE(Has(tooLong.err, "--target")) << tooLong.err;
  // The longest name accepted, 255 characters. The small --request is needed because the default
  // of 8 MiB would not fit in this 1 MiB image.
  const auto fits = RunProcess(
      {DISKTEST_CLI, "random", "--target", name, "--request", "4K", "--seconds", "1"}, dir.Path());
  EXPECT_EQ(fits.exitCode, 0) << fits.err;
}

}  // namespace
}  // namespace disktest
