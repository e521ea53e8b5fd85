/*
 * Covers what a command needs when it runs on several targets: a file name for each, one exit
 * status for them all, a live table with a row per target, a shared limit on blocks in flight, and
 * the refusal of option combinations that make no sense for many targets. Most tests are tables of
 * inputs and expected results passed to one free function. The live table is stateful, so its
 * tests drive one object through a sequence of calls and look at its text in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/live_table.h"
#include "cli/target_file_name.h"
#include "cli/target_runs.h"

namespace disktest::cli {
namespace {

// Outer slashes vanish, and a run of inner ones becomes a single dash. A leading dot, a space and
// a backslash each become an underscore, so "../../etc/passwd" gives "_.-..-etc-passwd". A target
// with nothing left gets the name "target", and a long one is cut to 200 characters.
TEST(TargetFileName, IsReadableAndNeverLeavesTheFolder) {
  const struct {
    std::string target;
    std::string name;
  } cases[] = {
      {"/media/usb", "media-usb"},
      {"/dev/loop3", "dev-loop3"},
      {"/media//usb/", "media-usb"},
      {"cards/a b", "cards-a_b"},
      {"../../etc/passwd", "_.-..-etc-passwd"},
      {"..", "_."},
      {".", "_"},
      {".hidden", "_hidden"},
      {"/", "target"},
      {"", "target"},
      {"\\\\.\\PHYSICALDRIVE2", "__._PHYSICALDRIVE2"},
      {std::string(300, 'x'), std::string(200, 'x')},
  };
  const std::filesystem::path folder = "/reports";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string name = TargetFileName(c.target);
    EXPECT_EQ(name, c.name);
    // Normalizing resolves any ".." in the joined path, so a name that climbed out would show up
    // as a different parent folder.
    EXPECT_EQ((folder / (name + ".json")).lexically_normal().parent_path(), folder);
  }
}

// The calls share one set, and their order matters. By the fourth call "a-b-2" has already been
// handed out for another target, so the target really called that has to become "a-b-2-2".
TEST(TargetFileName, TwoTargetsOfOneNameGetTwoFiles) {
  std::set<std::string> taken;
  EXPECT_EQ(UniqueTargetFileName("/a/b", taken), "a-b");
  EXPECT_EQ(UniqueTargetFileName("a-b", taken), "a-b-2");
  EXPECT_EQ(UniqueTargetFileName("a/b", taken), "a-b-3");
  EXPECT_EQ(UniqueTargetFileName("a-b-2", taken), "a-b-2-2");
}

// A status of 128 plus a signal's number marks a run ended by that signal: 130 is 128 + 2, an
// interrupt, and 143 is 128 + 15, a termination. An empty list counts as success.
TEST(WorstExitStatus, ASignalOverBadUsageOverAFailureOverNone) {
  const struct {
    std::vector<int> statuses;
    int worst;
  } cases[] = {
      {{}, 0}, {{0, 0}, 0}, {{0, 1, 0}, 1}, {{1, 2, 0}, 2}, {{2, 130, 1}, 130}, {{1, 143}, 143},
  };
  for (const auto& c : cases) {
    std::vector<TargetOutcome> outcomes;
    for (const int status : c.statuses) outcomes.push_back({{}, status});
    EXPECT_EQ(WorstExitStatus(outcomes), c.worst);
  }
}

// The exit status can overrule the line: "no damage" with status 1 is "failed", and "data lost"
// with 130 is "stopped". With no line at all, the status alone decides between OK and failed.
TEST(TableVerdict, SaysWhatTheBottomLineFound) {
  const struct {
    std::vector<std::string> lines;
    int exitStatus;
    std::string verdict;
  } cases[] = {
      {{"bottom line: no damage: all 1,024 bytes checked came back as written"}, 0, "OK"},
      {{"bottom line: no damage: all 1,024 bytes checked came back as written"}, 1, "failed"},
      {{"bottom line: data lost: 65,536 bytes: corrupted"}, 1, "data lost"},
      {{"bottom line: the medium is fake: it holds 1 GB of the 8 GB it announces"}, 1, "fake"},
      {{}, 0, "OK"},
      {{}, 1, "failed"},
      {{"bottom line: data lost: 65,536 bytes: corrupted"}, 130, "stopped"},
  };
  for (const auto& c : cases) EXPECT_EQ(TableVerdict(c.lines, c.exitStatus), c.verdict);
}

TEST(LiveTable, ARowShowsProgressTimeLeftAndTheVerdictSoFar) {
  LiveTable table(false);
  const std::size_t row = table.Add("/media/usb", "check");
  EXPECT_TRUE(table.RowText(row).ends_with("OK so far"));
  // The total has to be known before progress means anything: 250 of 1000 gives 25%, and the
  // remaining 750 at 50 per second take 15 seconds, shown as 0:00:15.
  table.Sized(row, 1000);
  table.Progressed(row, 250, 50);
  table.Damaged(row, 4096);
  const std::string text = table.RowText(row);
  EXPECT_NE(text.find("25%"), std::string::npos) << text;
  EXPECT_NE(text.find("0:00:15"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("4,096 bytes damaged")) << text;
  // A check's verify after its write starts its progress over.
  table.Began(row, "verify");
  EXPECT_NE(table.RowText(row).find("verify"), std::string::npos);
  EXPECT_EQ(table.RowText(row).find("25%"), std::string::npos) << table.RowText(row);
  table.Ended(row, 1000, "data lost", 1);
  EXPECT_TRUE(table.RowText(row).ends_with("data lost"));
  const std::vector<std::string> verdicts = table.Verdicts();
  // A heading comes first, so the single row is at index 1.
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_TRUE(verdicts[1].starts_with("/media/usb  check")) << verdicts[1];
  EXPECT_TRUE(verdicts[1].ends_with("1  data lost")) << verdicts[1];
}

// A table that gets rows all day draws the latest few ended ones and counts the rest; the rows
// still running stay wherever they are, and the table of verdicts keeps every row.
TEST(LiveTable, KeepsTheLatestEndedRowsAndCountsTheOthers) {
  LiveTable table(false);
  table.KeepEnded(2);
  const std::size_t running = table.Add("/dev/sdb", "probe");
  const std::size_t first = table.Add("/dev/sdc", "probe");
  table.Ended(first, 0, "OK", 0);
  // One ended row is within the limit of two, so both rows are drawn and there is no line of
  // counts yet.
  EXPECT_EQ(table.Screen().size(), 2u);
  for (const auto& [name, verdict] : {std::pair{"/dev/sdd", "fake"}, {"/dev/sde", "OK"},
                                      {"/dev/sdf", "OK"}}) {
    // Each row is added and ended before the next one is added, so the order of ending is the
    // order in the list. The verdict is a const char*, and comparing it with a plain literal would
    // compare addresses, hence the std::string.
    table.Ended(table.Add(name, "probe"), 0, verdict, verdict == std::string("OK") ? 0 : 1);
  }
  const std::vector<std::string> screen = table.Screen();
  // One running row, the two ended last, and the count line. The rows counted are /dev/sdc, which
  // was OK, and /dev/sdd, which was fake.
  ASSERT_EQ(screen.size(), 4u);
  EXPECT_EQ(screen[0], table.RowText(running));
  EXPECT_TRUE(screen[1].starts_with("/dev/sde")) << screen[1];
  EXPECT_TRUE(screen[2].starts_with("/dev/sdf")) << screen[2];
  EXPECT_EQ(screen[3], "2 ended before: 1 OK, 1 not");
  // The heading plus all five rows, including the two no longer drawn.
  EXPECT_EQ(table.Verdicts().size(), 6u);
}

// The text is either a probe's kind or a line of its output, and both forms of a fake give the
// same word. Status 130 wins even over "real", since a stopped probe has not finished its check.
TEST(ProbeTableVerdict, SaysTheKindOrTheFirstLine) {
  const struct {
    std::string said;
    int exitStatus;
    std::string verdict;
  } cases[] = {
      {"real", 0, "OK"},
      {"wraps", 1, "fake"},
      {"drops", 1, "fake"},
      {"damaged", 1, "damaged"},
      {"A fake: the device holds 1 GB", 1, "fake"},
      {"cannot probe: it is mounted", 1, "failed"},
      {"real", 130, "stopped"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProbeTableVerdict(c.said, c.exitStatus), c.verdict);
}

// 64 targets in large blocks would each hold 16 MiB in flight: they share a budget instead.
TEST(SideBySideQueueDepth, ManyTargetsShareTheBlocksInFlight) {
  // 64 targets at depth 4 with 1 MiB blocks hold 64 x 4 x 1 MiB = 256 MiB, and 16 targets with 4
  // MiB blocks come to the same. A single target gets 16, and 64 MiB blocks still get 1, although
  // that exceeds 256 MiB. When the options name a depth, here 8, the result is 0, not 8.
  const struct {
    std::string command;
    std::optional<unsigned> queueDepth;
    std::size_t targets;
    std::int32_t blockSize;
    std::int32_t depth;
  } cases[] = {
      {"write", std::nullopt, 64, 1 << 20, 4},   {"verify", std::nullopt, 64, 64 << 10, 0},
      {"check", std::nullopt, 16, 4 << 20, 4},   {"write", std::nullopt, 1, 1 << 20, 16},
      {"write", std::nullopt, 64, 64 << 20, 1},  {"write", 8u, 64, 1 << 20, 0},
      {"random", std::nullopt, 64, 1 << 20, 0},
  };
  for (const auto& c : cases) {
    CliOptions options;
    options.command = c.command;
    options.queueDepth = c.queueDepth;
    EXPECT_EQ(SideBySideQueueDepth(options, c.targets, c.blockSize), c.depth)
        << c.command << " " << c.targets << " x " << c.blockSize;
  }
}

// Refused before anything runs, with bad usage's status.
TEST(SeveralTargets, WhatTakesOneTargetIsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"cycle", "-C", "a", "-C", "b", "--size", "1M"}, "cycle tests one target at a time"},
      {{"probe", "-C", "a", "-C", "b", "--target", "x"}, "takes one -C"},
      {{"probe", "--target", "x", "--target", "y", "--undo", "u"}, "take one target"},
      {{"check", "-C", "a", "-C", "b", "--json"}, "--json-dir"},
      {{"check", "-C", "a", "-C", "b", "--report", "p.svg"}, "--report-dir"},
      {{"verify", "-C", "a", "-C", "b", "--size", "1M"}, "restart step"},
      {{"check", "-C", "a", "--target", "x", "--target", "y"}, "check tests folders"},
      {{"random", "-C", "a", "-C", "b", "--target", "x"}, "takes one -C"},
      {{"verify", "-C", "a", "-C", "b", "--bad-blocks", "l"}, "take one target"},
      {{"check", "-C", "a", "-C", "a"}, "a is named twice"},
      {{"check", "-C", "a", "b"}, "not expected: b"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"disktest-cli"};
    // The loop variable must be a reference: argv keeps the pointers from c_str(), which stay
    // valid because the strings live in the table. Copies would be gone after each turn of the
    // loop.
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    ::testing::internal::CaptureStderr();
    const ParsedOptions parsed = ParseOptions(static_cast<int>(argv.size()), argv.data());
    // Ends the capture before the checks run, so their own failure messages are not swallowed.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(parsed.options) << c.args.front();
    EXPECT_EQ(parsed.exitStatus, 2);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace disktest::cli
