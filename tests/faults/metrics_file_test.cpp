// disktest-cli --metrics on real runs, clean, damaged and fake: promtool passes on every file,
// and the figures say what the run found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fault_mount.h"
#include "file_contents.h"
#include "process_runner.h"
#include "promtool_check.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::FaultMount;
using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

// Each table row becomes one run of the real program against either a plain folder or a fault
// mount, and the metrics file the run leaves behind is then checked three ways: by promtool,
// against the expected exit status, and against the row's own samples. Rows write the medium's
// folder as a placeholder, since the path is known only once the scratch folder exists. The
// expected samples are split into name, label and value, then looked up in the file's text, so a
// new case needs only a new row.
constexpr std::int64_t MiB = 1 << 20;

// Rows fill this by position, so the order of the fields matters. The description also becomes the
// test's name, and the exit status is expected twice: from the process and inside the metrics
// file.
struct MetricsRun {
  const char* what;
  std::vector<std::string> faults;  // the fault file system's options; empty: no mount
  std::vector<std::string> args;    // after the program; "@" stands for the medium's folder
  int exitStatus;
  // Figures the file holds: a name, its class label where it has one, and the value; a name
  // alone only has to be there.
  std::vector<std::string> samples;
};

std::string Replaced(std::string text, const std::string& folder) {
  // The search resumes one past the start of the inserted folder, so a text may hold several
  // placeholders: "@/card.img" becomes the folder followed by "/card.img".
  for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    text.replace(at, 1, folder);
  }
  return text;
}

// The line of name whose labels hold test and, where given, the class.
std::optional<std::string> ValueOf(const std::string& text, const std::string& name,
                                   const std::string& extra) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The brace ends the name, so a longer name with the same beginning doesn't match, nor do
    // comment lines, which start with "#". A sample written without labels isn't found either.
    if (!line.starts_with(name + "{")) continue;
    if (!extra.empty() && !Has(line, extra)) continue;
    // The value is what follows the last space, as a label's text may hold spaces itself. The
    // first matching line wins.
    return line.substr(line.rfind(' ') + 1);
  }
  return std::nullopt;
}

class CliMetrics : public ::testing::TestWithParam<MetricsRun> {};

TEST_P(CliMetrics, PassPromtoolAndSayWhatTheRunFound) {
  const MetricsRun& c = GetParam();
  const ScratchDir dir;
  // Declared after the scratch folder, so it is destroyed first, while the folder it is mounted in
  // still exists.
  std::optional<FaultMount> mount;
  std::string folder = (dir.Path() / "medium").string();
  if (c.faults.empty()) {
    std::filesystem::create_directory(folder);
  } else {
    std::vector<std::string> options = {"--image", (dir.Path() / "medium.img").string()};
    options.insert(options.end(), c.faults.begin(), c.faults.end());
    mount.emplace(FAULT_FS, folder, options);
    if (!mount->Mounted()) GTEST_SKIP() << mount->Problem();
  }
  std::vector<std::string> args = {DISKTEST_CLI};
  for (const std::string& arg : c.args) args.push_back(Replaced(arg, folder));
  // The metrics file lies beside the medium's folder, not in it, so the faults played on the
  // medium don't reach it.
  args.insert(args.end(), {"--metrics", (dir.Path() / "disktest.prom").string()});
  const auto run = RunProcess(testing::WithTestQueueDepth(args), dir.Path(), 120000);
  EXPECT_EQ(run.exitCode, c.exitStatus) << run.err;
  const std::string text = testing::FileContents(dir.Path() / "disktest.prom");
  const auto check = testing::PromtoolCheck(dir.Path() / "disktest.prom");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err << text;
  // A missing line gives an empty optional, which compares unequal to the text and fails here
  // without being dereferenced.
  EXPECT_EQ(ValueOf(text, "disktest_exit_status", ""), std::to_string(c.exitStatus)) << text;
  for (const std::string& sample : c.samples) {
    // No space means no value: the row asks only that the name be there. It follows that a label
    // in the table can't hold a space, as the first one ends the name and label.
    if (!Has(sample, " ")) {
      EXPECT_TRUE(ValueOf(text, sample, "")) << sample << " is missing\n" << text;
      continue;
    }
    const auto space = sample.find(' ');
    const auto label = sample.find('{');
    const std::string name = sample.substr(0, std::min(space, label));
    // For disktest_lost_bytes{class="zeroed"} 1048576 the brace is at 19 and the space at 35, so
    // 14 characters from 20 give class="zeroed" without its braces. Without a label the brace's
    // position is npos, larger than the space's, and the filter stays empty.
    const std::string extra = label < space ? sample.substr(label + 1, space - label - 2) : "";
    EXPECT_EQ(ValueOf(text, name, extra), sample.substr(space + 1)) << sample << "\n" << text;
  }
}

// 67108864 bytes, four times the 16 MiB that the wrapping rows really store.
const std::string capacity = std::to_string(64 * MiB);

// Exit status 1 goes with rows whose medium is damaged or fake. The zeroed row loses 1 MiB from
// offset 1 MiB of a 4 MiB check, leaving 4194304 - 1048576 = 3145728 good bytes. The random reads
// name their figures without values, since speed and amount differ from run to run.
INSTANTIATE_TEST_SUITE_P(
    Table, CliMetrics,
    ::testing::Values(
        MetricsRun{"clean check", {}, {"check", "-C", "@", "--size", "4M"}, 0,
                   {"disktest_lost_bytes{class=\"zeroed\"} 0", "disktest_ok_bytes 4194304",
                    "disktest_checked_bytes 4194304", "disktest_capacity_fake 0"}},
        MetricsRun{"a zeroed stretch",
                   {"--name", "Chkfl.txt", "--capacity", capacity, "--zero",
                    std::to_string(MiB) + "+" + std::to_string(MiB)},
                   {"check", "-C", "@", "--size", "4M"}, 1,
                   {"disktest_lost_bytes{class=\"zeroed\"} 1048576", "disktest_ok_bytes 3145728",
                    "disktest_capacity_fake 0"}},
        MetricsRun{"a medium that wraps at 16 MiB",
                   {"--name", "Chkfl.txt", "--capacity", capacity, "--store",
                    std::to_string(16 * MiB), "--lose", "wrap"},
                   {"check", "-C", "@"}, 1,
                   {"disktest_capacity_fake 1", "disktest_capacity_real_bytes 16777216",
                    "disktest_capacity_announced_bytes 67108864"}},
        MetricsRun{"a probe of a card that wraps",
                   {"--name", "card.img", "--capacity", capacity, "--length", capacity,
                    "--store", std::to_string(16 * MiB), "--lose", "wrap"},
                   {"probe", "--target", "@/card.img", "--undo", "undo.bin"}, 1,
                   {"disktest_capacity_fake 1", "disktest_capacity_real_bytes 16777216"}},
        MetricsRun{"a probe of an honest card",
                   {"--name", "card.img", "--capacity", capacity, "--length", capacity},
                   {"probe", "--target", "@/card.img", "--undo", "undo.bin"}, 0,
                   {"disktest_capacity_fake 0", "disktest_lost_bytes{class=\"moved\"} 0"}},
        MetricsRun{"random reads of a card",
                   {"--name", "card.img", "--capacity", capacity, "--length", capacity},
                   {"random", "--target", "@/card.img", "--request", "64K", "--seconds", "1"}, 0,
                   {"disktest_moved_bytes", "disktest_speed_bytes_per_second"}}),
    [](const ::testing::TestParamInfo<MetricsRun>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // GoogleTest takes only letters, digits and underscores here, and names must be unique, so
        // two descriptions may not differ in punctuation alone. The cast keeps a negative char out
        // of isalnum, where it would be undefined behaviour.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace disktest
