// disktest-cli --metrics: the file replaced whole, never written through a link planted at its
// name, and a file that cannot be written a failed command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_contents.h"
#include "process_runner.h"
#include "promtool_check.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::FileContents;
using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

namespace fs = std::filesystem;

// Uses lstat, so a link at the name would give its own inode, not its target's. A failed call is
// recorded as a test failure and gives 0, and the caller runs on.
ino_t InodeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
  return info.st_ino;
}

TEST(CliMetrics, ReplacesTheFileWholeUnderANewInode) {
  const ScratchDir dir;
  const fs::path metrics = dir.Path() / "disktest.prom";
  // The seeded host label marks the old content: any trace of it after the run means the file was
  // added to, not replaced.
  std::ofstream(metrics) << "disktest_exit_status{host=\"old\"} 1\n";
  const ino_t before = InodeOf(metrics);
  const auto write = RunProcess(
      testing::WithTestQueueDepth({DISKTEST_CLI, "write", "--size", "1M", "--metrics", metrics}),
      dir.Path());
  // Fatal, unlike the checks below, which are about the file a successful run leaves.
  ASSERT_EQ(write.exitCode, 0) << write.err;
  // A collector that opened the old file reads it whole; the next one reads the new one whole.
  EXPECT_NE(InodeOf(metrics), before);
  const std::string text = FileContents(metrics);
  EXPECT_FALSE(Has(text, "host=\"old\""));
  // The closing brace ties the value to this series: test is its last label and 0 its value, the
  // same as the exit code above.
  EXPECT_TRUE(Has(text, "test=\"write\"} 0\n")) << text;
  EXPECT_TRUE(Has(text, "target=\"" + dir.Path().string() + "\"")) << text;
  // Besides the metrics, only the check file of the write may remain, so a temporary file left in
  // the folder fails here.
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    EXPECT_TRUE(entry.path().filename() == "disktest.prom" ||
                entry.path().filename() == "Chkfl.txt")
        << "left behind: " << entry.path();
  }
}

struct UnwritableCase {
  const char* what;
  std::vector<std::string> args;
};

class CliMetricsUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

// A link at the name is refused, not followed: the file it points to stays as it was.
TEST_P(CliMetricsUnwritable, IsAFailedCommandAndTouchesNothingElse) {
  const ScratchDir dir;
  const fs::path victim = dir.Path() / "victim";
  std::ofstream(victim) << "keep\n";
  fs::create_symlink(victim, dir.Path() / "linked.prom");
  fs::create_directory(dir.Path() / "folder.prom");
  // The stream only creates the file, since resize_file needs an existing one; 1 << 20 then makes
  // it 1048576 bytes of zeros for the probe case.
  std::ofstream(dir.Path() / "card.img").close();
  fs::resize_file(dir.Path() / "card.img", 1 << 20);
  std::vector<std::string> args = {DISKTEST_CLI};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto run = RunProcess(testing::WithTestQueueDepth(args), dir.Path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "disktest-cli: cannot write the metrics ")) << run.err;
  EXPECT_EQ(FileContents(victim), "keep\n");
  // The victim's text alone would not show a rename over the link, which leaves the victim intact
  // but puts a regular file at the name.
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "linked.prom"));
  // Nor may a file be put inside the folder that holds the name.
  EXPECT_TRUE(fs::is_empty(dir.Path() / "folder.prom"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliMetricsUnwritable,
    ::testing::Values(
        UnwritableCase{"link", {"write", "--size", "1M", "--metrics", "linked.prom"}},
        UnwritableCase{"folder", {"check", "--size", "1M", "--metrics", "folder.prom"}},
        UnwritableCase{"no folder", {"write", "--size", "1M", "--metrics", "absent/m.prom"}},
        UnwritableCase{"probe, link", {"probe", "--target", "card.img", "--metrics", "linked.prom"}}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) {
      // Test names allow no spaces or commas, which some of the descriptions contain, so the index
      // names the case: "probe, link" is Case3.
      return "Case" + std::to_string(info.index);
    });

// A probe that could not run still says so to the collector, with nothing it did not measure.
TEST(CliMetrics, AProbeThatCouldNotRunLeavesItsExitStatus) {
  const ScratchDir dir;
  std::ofstream(dir.Path() / "tiny.img") << "four";
  const auto probe = RunProcess(
      {DISKTEST_CLI, "probe", "--target", "tiny.img", "--metrics", "tiny.prom"}, dir.Path());
  EXPECT_EQ(probe.exitCode, 1) << probe.err;
  const std::string text = FileContents(dir.Path() / "tiny.prom");
  EXPECT_TRUE(Has(text, "disktest_exit_status{host=\"")) << text;
  EXPECT_TRUE(Has(text, "target=\"tiny.img\",test=\"probe\"} 1\n")) << text;
  // The series must be absent, not 0, which a collector would take for a measured result.
  EXPECT_FALSE(Has(text, "disktest_checked_bytes")) << text;
  const auto check = testing::PromtoolCheck(dir.Path() / "tiny.prom");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

TEST(CliMetrics, BelongsToTheTestCommands) {
  const ScratchDir dir;
  // Neither run.json nor undo.bin exists here, so the message checked below has to come from the
  // option, not from a failed read.
  const std::vector<std::vector<std::string>> cases = {
      {DISKTEST_CLI, "drives", "--metrics", "m.prom"},
      {DISKTEST_CLI, "report", "run.json", "--out", "run.png", "--metrics", "m.prom"},
      {DISKTEST_CLI, "probe", "--restore", "undo.bin", "--metrics", "m.prom"},
  };
  for (const auto& args : cases) {
    const auto result = RunProcess(args, dir.Path());
    // A usage error is 2, apart from the 1 of a command that ran and failed.
    EXPECT_EQ(result.exitCode, 2) << args[1] << ": " << result.err;
    EXPECT_TRUE(Has(result.err, "--metrics belongs to")) << result.err;
  }
  // Refused before any output: neither m.prom nor run.png is there.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
}  // namespace disktest
