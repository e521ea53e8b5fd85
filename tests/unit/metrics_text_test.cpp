/*
 * Checks the Prometheus text that MetricsText builds, for awkward names and for a run of several
 * targets. The parameterised test renders one report under a plain and a nasty name and compares
 * the two line by line, so that only label values may differ. The second test mixes a verify, a
 * probe and a target without a result, and looks for exact sample lines. Both also hand their text
 * to promtool, so an outside parser judges the format.
 */
#include "cli/metrics_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_contents.h"
#include "promtool_check.h"
#include "scratch_dir.h"

namespace disktest::cli {
namespace {

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t Block = 64 * 1024;

// A verify of 4 MiB whose second MiB came back zeroed.
RunReport DamagedVerify() {
  // These numbers decide the sample values expected further down: of 64 written blocks of 64 KiB
  // the loop marks 16 as zeroed, so 1048576 bytes are lost and 3145728 are good, and 4 MiB in 2000
  // ms make 2097152 bytes per second.
  RunReport run;
  run.command = "verify";
  run.bytesMoved = 4 * MiB;
  run.elapsedMs = 2000;
  run.totalSize = 4 * MiB;
  DamageReport damage(Block);
  damage.SetWrittenBlocks(4 * MiB / Block);
  for (std::int64_t offset = MiB; offset < 2 * MiB; offset += Block) {
    damage.AddBlock(offset, {DamageClass::Zeroed});
  }
  damage.SetCheckedBytes(4 * MiB);
  run.outcome.damage = std::move(damage);
  return run;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ExpectPromtoolPasses(const std::string& text) {
  const testing::ScratchDir dir;
  const auto file = dir.Path() / "disktest.prom";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // promtool reads it.
  std::ofstream(file, std::ios::binary) << text;
  const testing::ProcessResult check = testing::PromtoolCheck(file);
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err << "\n" << text;
}

struct NastyName {
  std::string name;
  std::string escaped;  // as it stands between the label's quotes
};

class MetricsLabels : public ::testing::TestWithParam<NastyName> {};

// No target name can end its label or its line, and so add a line or a label of its own.
TEST_P(MetricsLabels, AnyTargetNameStaysInsideItsLabel) {
  const NastyName& c = GetParam();
  EXPECT_EQ(EscapedLabelValue(c.name), c.escaped);
  const RunReport run = DamagedVerify();
  const MetricsTarget plain[] = {{"/srv/card", "verify", "SN1", std::cref(run), 1, 1.8e9}};
  const MetricsTarget nasty[] = {{c.name, "verify", c.name, std::cref(run), 1, 1.8e9}};
  const std::vector<std::string> plainLines = LinesOf(MetricsText("host", plain));
  const std::string text = MetricsText(c.name, nasty);
  const std::vector<std::string> lines = LinesOf(text);
  // A raw newline in a name would add a line. Stopping here also keeps plainLines[i] in range in
  // the loop.
  ASSERT_EQ(lines.size(), plainLines.size()) << text;
  // Left without the closing brace, because a family may add a label after test, as the lost bytes
  // do with class.
  const std::string labels = "{host=\"" + c.escaped + "\",target=\"" + c.escaped +
                             "\",serial=\"" + c.escaped + "\",test=\"verify\"";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("# ")) {
      EXPECT_EQ(lines[i], plainLines[i]);
      continue;
    }
    const std::size_t brace = lines[i].find('{');
    ASSERT_NE(brace, std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].substr(0, brace), plainLines[i].substr(0, plainLines[i].find('{')));
    EXPECT_EQ(lines[i].compare(brace, labels.size(), labels), 0) << lines[i];
    // Searched from the end because a name may hold a brace itself; after the last one only the
    // value is left.
    EXPECT_EQ(lines[i].substr(lines[i].rfind('}')), plainLines[i].substr(plainLines[i].rfind('}')));
  }
  ExpectPromtoolPasses(text);
}

// Backslash, quote and newline are escaped, while carriage return and tab pass unchanged. Each
// byte that is not part of valid UTF-8 becomes one U+FFFD, so the two bytes of the cut character
// give two. An empty name keeps its label, with an empty value.
INSTANTIATE_TEST_SUITE_P(
    Table, MetricsLabels,
    ::testing::Values(
        NastyName{"/srv/plain", "/srv/plain"},
        NastyName{"a\"} 1\ndisktest_exit_status{host=\"x\"} 0", 
                  "a\\\"} 1\\ndisktest_exit_status{host=\\\"x\\\"} 0"},
        NastyName{"C:\\disk\\", "C:\\\\disk\\\\"},
        NastyName{"\\\"", "\\\\\\\""},
        NastyName{"line\r\nfeed\ttab", "line\r\\nfeed\ttab"},
        NastyName{"# HELP disktest_ok_bytes x", "# HELP disktest_ok_bytes x"},
        NastyName{"\xff\xfe card", "\xEF\xBF\xBD\xEF\xBF\xBD card"},
        NastyName{"\xE0\x80\xAF overlong", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD overlong"},
        NastyName{"\xE4\xB8\xAD\xE6\x96\x87 card", "\xE4\xB8\xAD\xE6\x96\x87 card"},
        NastyName{"cut \xE4\xB8", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        NastyName{"", ""}),
    [](const ::testing::TestParamInfo<NastyName>& info) {
      return "Case" + std::to_string(info.index);
    });

// A run of several targets hands its whole list: one family each, every target in it.
TEST(MetricsText, SeveralTargetsShareEachFamily) {
  const RunReport verify = DamagedVerify();
  ProbeReport probe;
  probe.announcedBytes = 64 * MiB;
  probe.usableBytes = 16 * MiB;
  probe.kind = ProbeKind::Wraps;
  probe.seconds = 0.5;
  ProbePlace good;
  good.length = 4096;
  ProbePlace moved = good;
  moved.found.finding = ProbeFinding::Moved;
  probe.places = {good, moved};
  const MetricsTarget targets[] = {
      {"/srv/a", "check", std::nullopt, std::cref(verify), 1, 1.8e9},
      {"/dev/sdx", "probe", "SN2", std::cref(probe), 1, 1.8e9},
      {"/dev/sdy", "probe", std::nullopt, std::monostate{}, 1, 1.8e9},
  };
  const std::string text = MetricsText("rack1", targets);
  ExpectPromtoolPasses(text);
  // The newlines on both sides make this match whole lines, so a value with further digits does
  // not pass.
  const auto has = [&](const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
  };
  EXPECT_TRUE(has("disktest_lost_bytes{host=\"rack1\",target=\"/srv/a\",test=\"check\","
                  "class=\"zeroed\"} 1048576"));
  EXPECT_TRUE(has("disktest_ok_bytes{host=\"rack1\",target=\"/srv/a\",test=\"check\"} 3145728"));
  EXPECT_TRUE(has("disktest_capacity_fake{host=\"rack1\",target=\"/srv/a\",test=\"check\"} 0"));
  EXPECT_TRUE(has("disktest_speed_bytes_per_second{host=\"rack1\",target=\"/srv/a\","
                  "test=\"check\"} 2097152"));
  EXPECT_TRUE(has("disktest_capacity_fake{host=\"rack1\",target=\"/dev/sdx\",serial=\"SN2\","
                  "test=\"probe\"} 1"));
  EXPECT_TRUE(has("disktest_capacity_real_bytes{host=\"rack1\",target=\"/dev/sdx\","
                  "serial=\"SN2\",test=\"probe\"} 16777216"));
  // The lost bytes are the length of the one moved place, not the 48 MiB between the announced and
  // the usable size.
  EXPECT_TRUE(has("disktest_lost_bytes{host=\"rack1\",target=\"/dev/sdx\",serial=\"SN2\","
                  "test=\"probe\",class=\"moved\"} 4096"));
  EXPECT_TRUE(has("disktest_exit_status{host=\"rack1\",target=\"/dev/sdy\",test=\"probe\"} 1"));
  EXPECT_FALSE(has("disktest_ok_bytes{host=\"rack1\",target=\"/dev/sdy\",test=\"probe\"} 0"))
      << "a probe that could not run measured nothing";
  EXPECT_EQ(text.find("# TYPE disktest_lost_bytes gauge"),
            text.rfind("# TYPE disktest_lost_bytes gauge"));
}

}  // namespace
}  // namespace disktest::cli
