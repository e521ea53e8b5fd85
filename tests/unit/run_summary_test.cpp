/*
 * Feeds JSON texts to ReadRunSummary and checks the two ways a reading can end: a summary whose
 * fields hold the expected values, or no summary and a problem text that names the fault. Larger
 * inputs come from fixture files, while the small or deliberately malformed ones are written
 * inline or built by WriteSummaryWith and Repeated. Accepted readings are asserted before they are
 * dereferenced, with the problem as the failure message. Two parameterized tables cover the
 * refusals, one for wrong content and one for input past the reader's bounds, and later tests pin
 * what is still accepted near those bounds.
 */
#include "report/run_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "file_contents.h"

namespace disktest::report {
namespace {

// Typed as 64 bits so that products such as 512 * MiB are computed in 64 bits and compare with the
// byte counts without a narrowing step.
constexpr std::int64_t MiB = 1 << 20;

// The directory is a macro set by the build. Wrapping it in std::string first lets the + operators
// join text, since two string literals cannot be added.
std::string Fixture(const std::string& name) {
  return testing::FileContents(std::string(DISKTEST_FIXTURES_DIR) + "/report/" + name);
}

TEST(RunSummary, ReadsAVerifyWithItsSeriesOffsetsAndDamage) {
  const SummaryReading reading = ReadRunSummary(Fixture("verify_512m_second_half_zeroed.json"));
  ASSERT_TRUE(reading.summary) << reading.problem;
  const RunSummary& run = *reading.summary;
  EXPECT_EQ(run.command, "verify");
  EXPECT_EQ(run.settings, "block 64K, increment 1, size 512M, cached");
  EXPECT_EQ(run.seconds.size(), 5u);
  // The offsets are running positions, not sizes per second, so the last one is the whole 512 MiB
  // that the verify covered.
  EXPECT_EQ(run.secondOffsets.back(), 512 * MiB);
  ASSERT_TRUE(run.damage);
  // Stops the test unless there is exactly one extent, because the next lines index element 0. The
  // zeroed half starts at 256 MiB, which is also the real capacity expected from the Drops
  // verdict.
  ASSERT_EQ(run.damage->Extents().size(), 1u);
  EXPECT_EQ(run.damage->Extents()[0].offset, 256 * MiB);
  EXPECT_EQ(run.damage->Extents()[0].kind, DamageClass::Zeroed);
  ASSERT_TRUE(run.damage->Capacity());
  EXPECT_EQ(run.damage->Capacity()->kind, CapacityVerdict::Kind::Drops);
  EXPECT_EQ(run.damage->Capacity()->realBytes, 256 * MiB);
}

// Two summaries that lack parts of the series. The random read has ten seconds but no offsets, and
// the write has neither seconds nor damage; both must still be read, with the absent parts left
// empty.
TEST(RunSummary, ARandomReadHasTimeOnlyAndTodaysSummaryNoSeriesAtAll) {
  const SummaryReading random = ReadRunSummary(Fixture("random_10s.json"));
  ASSERT_TRUE(random.summary) << random.problem;
  EXPECT_EQ(random.summary->seconds.size(), 10u);
  EXPECT_TRUE(random.summary->secondOffsets.empty());
  EXPECT_EQ(random.summary->settings, "target /dev/sdb, request 8M, unbuffered");

  const SummaryReading today = ReadRunSummary(Fixture("write_without_seconds.json"));
  ASSERT_TRUE(today.summary) << today.problem;
  EXPECT_TRUE(today.summary->seconds.empty());
  EXPECT_FALSE(today.summary->damage);
  // With neither a speed of its own nor any seconds to average, the result is 0, so a caller needs
  // no check for an empty series first.
  EXPECT_EQ(AverageBytesPerSecond(*today.summary), 0);
}

// The numbers are chosen to tell the two sources apart: the seconds 10 and 30 have a mean of 20,
// while the summary states 25. The first text must give 25 and the second, which has no stated
// speed, 20.
TEST(RunSummary, TheAverageIsTheSummarysOwnElseTheMeanOfItsSeconds) {
  const SummaryReading own = ReadRunSummary(
      R"({"command":"write","exit_status":0,"seconds":[10,30],"speed_bytes_per_second":25})");
  ASSERT_TRUE(own.summary) << own.problem;
  EXPECT_EQ(AverageBytesPerSecond(*own.summary), 25);
  const SummaryReading mean = ReadRunSummary(R"({"command":"write","exit_status":0,"seconds":[10,30]})");
  ASSERT_TRUE(mean.summary) << mean.problem;
  EXPECT_EQ(AverageBytesPerSecond(*mean.summary), 20);
}

// A real run's series ends with the part after its last report; the curve and the figures use
// whole seconds only, and a run shorter than a second is one second at its own speed.
TEST(RunSummary, TheSeriesKeepsWholeSecondsWhereTheRunSaysHowLongItTook) {
  // An elapsed time of 2.05 s holds two whole seconds, so the third entry, 7 bytes moved in the
  // last 0.05 s, leaves the series. Its offset 227 goes with it, which keeps both lists the same
  // length.
  const SummaryReading run = ReadRunSummary(
      R"({"command":"write","exit_status":0,"seconds":[100,120,7],"second_offsets":[100,220,227],
          "elapsed_seconds":2.05})");
  ASSERT_TRUE(run.summary) << run.problem;
  EXPECT_EQ(run.summary->seconds, (std::vector<std::int64_t>{100, 120}));
  EXPECT_EQ(run.summary->secondOffsets, (std::vector<std::int64_t>{100, 220}));
  // 500 bytes in 0.25 s become one second of 500 / 0.25 = 2000 bytes. Only the speed is scaled:
  // the offset stays 500, the position that the run really reached.
  const SummaryReading brief = ReadRunSummary(
      R"({"command":"write","exit_status":0,"seconds":[500],"second_offsets":[500],
          "elapsed_seconds":0.25})");
  ASSERT_TRUE(brief.summary) << brief.problem;
  EXPECT_EQ(brief.summary->seconds, std::vector<std::int64_t>{2000});
  EXPECT_EQ(brief.summary->secondOffsets, std::vector<std::int64_t>{500});
}

// The part after the last whole second is kept apart for the curve, at its own speed.
TEST(RunSummary, KeepsTheLastPartialSecondApartForTheCurve) {
  // After two whole seconds 0.25 s remain, in which 50 bytes moved: 50 / 0.25 = 200 bytes per
  // second. The part's offset is where it ended, 220 + 50 = 270.
  const SummaryReading run = ReadRunSummary(
      R"({"command":"write","exit_status":0,"seconds":[100,120,50],"second_offsets":[100,220,270],
          "elapsed_seconds":2.25})");
  ASSERT_TRUE(run.summary) << run.problem;
  ASSERT_TRUE(run.summary->lastPart);
  EXPECT_DOUBLE_EQ(run.summary->lastPart->seconds, 0.25);
  EXPECT_DOUBLE_EQ(run.summary->lastPart->bytesPerSecond, 200);
  EXPECT_EQ(run.summary->lastPart->offset, 270);
  // Two entries and exactly 2.0 s leave no remainder, so lastPart must be empty instead of a part
  // of zero length, whose speed would need a division by zero.
  const SummaryReading whole = ReadRunSummary(
      R"({"command":"write","exit_status":0,"seconds":[100,120],"elapsed_seconds":2.0})");
  ASSERT_TRUE(whole.summary) << whole.problem;
  EXPECT_FALSE(whole.summary->lastPart);
}

// Before, a cached and an unbuffered verify had the same caption: only "unbuffered" was ever
// said, and never for the verify that a cycle or a check decides on as it runs.
TEST(RunSummary, TheSettingsSayHowTheWriteAndTheVerifyRead) {
  // A plain write or verify gets one word, cached or unbuffered. A check and a cycle both write
  // and verify, so their captions name each side: "unbuffered" describes the write and
  // "verify_reads" the verify, and the two may differ, as in the check here.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"command":"verify","exit_status":0,"settings":{"block":"64K","unbuffered":false}})",
       "block 64K, cached"},
      {R"({"command":"verify","exit_status":0,
           "settings":{"block":"64K","unbuffered":true,"verify_reads":"unbuffered"}})",
       "block 64K, unbuffered"},
      {R"({"command":"write","exit_status":0,"settings":{"block":"4K","unbuffered":true}})",
       "block 4K, unbuffered"},
      {R"({"command":"check","exit_status":0,
           "settings":{"block":"64K","size":"1G","unbuffered":false,"verify_reads":"unbuffered"}})",
       "block 64K, size 1G, write cached, verify unbuffered"},
      {R"({"command":"cycle","exit_status":0,
           "settings":{"block":"64K","unbuffered":false,"verify_reads":"cached"}})",
       "block 64K, write cached, verify cached"},
  };
  for (const auto& [text, settings] : cases) {
    const SummaryReading run = ReadRunSummary(text);
    ASSERT_TRUE(run.summary) << run.problem;
    // Compares the whole caption, so the order of the parts and their separators are pinned too,
    // not just the words.
    EXPECT_EQ(run.summary->settings, settings) << text;
  }
}

// The problem holds just the part that differs between cases; the test puts the common prefix in
// front of it.
struct RefusedCase {
  std::string text;
  std::string problem;
};

class RefusedSummary : public ::testing::TestWithParam<RefusedCase> {};

// A refusal has to do both: give no summary at all, even when most of the text was readable, and
// give exactly the expected sentence.
TEST_P(RefusedSummary, SaysWhatIsWrong) {
  const SummaryReading reading = ReadRunSummary(GetParam().text);
  EXPECT_FALSE(reading.summary);
  EXPECT_EQ(reading.problem, "not a run summary of disktest-cli: " + GetParam().problem);
}

// Past the texts that are not JSON or not an object, each case reaches a further check, so the
// order of the checks matters to the expected sentence. Entry and extent numbers count from 0: in
// [1,-2] the bad value is entry 1. The "shrinks" case supplies its byte counts so that the kind is
// what gets refused, while the "wraps" case leaves them out.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSummary,
    ::testing::Values(
        RefusedCase{"", "not JSON"}, RefusedCase{"{\"command\": ", "not JSON"},
        RefusedCase{"[1, 2]", "it is not a JSON object"},
        RefusedCase{R"({"name":"x"})", "it has no \"command\""},
        RefusedCase{R"({"command":"drives","exit_status":0})",
                    "its \"command\" \"drives\" is not a test"},
        RefusedCase{R"({"command":"write"})", "it has no \"exit_status\""},
        RefusedCase{R"({"command":"write","exit_status":0,"seconds":"fast"})",
                    "\"seconds\" is not a list of numbers"},
        RefusedCase{R"({"command":"write","exit_status":0,"seconds":[1,-2]})",
                    "\"seconds\" entry 1 is not a count of bytes"},
        RefusedCase{R"({"command":"write","exit_status":0,"seconds":[1,2],"second_offsets":[1]})",
                    "\"second_offsets\" has 1 entries and \"seconds\" 2"},
        RefusedCase{R"({"command":"write","exit_status":0,"elapsed_seconds":"long"})",
                    "\"elapsed_seconds\" is not a number of seconds"},
        RefusedCase{R"({"command":"verify","exit_status":1,"damage":[]})",
                    "\"damage\" is not an object"},
        RefusedCase{
            R"({"command":"verify","exit_status":1,"damage":{"checked_bytes":1,"ok_bytes":1,"lost_bytes":0,"extents":[{"offset":0,"bytes":1}]}})",
            "damage extent 0: \"class\" is not a text"},
        RefusedCase{
            R"({"command":"verify","exit_status":1,"damage":{"checked_bytes":1,"ok_bytes":1,"lost_bytes":0,"extents":[],"capacity":{"kind":"wraps"}}})",
            "damage capacity: \"real_bytes\" is not a count of bytes"},
        RefusedCase{
            R"({"command":"verify","exit_status":1,"damage":{"checked_bytes":1,"ok_bytes":1,"lost_bytes":0,"extents":[{"offset":0,"bytes":1,"class":"smudged"}]}})",
            "damage extent 0: \"class\" is not a class of damage"},
        RefusedCase{
            R"({"command":"verify","exit_status":1,"damage":{"checked_bytes":1,"ok_bytes":1,"lost_bytes":0,"extents":[],"capacity":{"kind":"shrinks","real_bytes":1,"lost_from_offset":1}}})",
            "damage capacity: \"kind\" is neither \"wraps\" nor \"drops\""},
        RefusedCase{R"({"command":"probe","kind":"real"})", "it has no \"exit_status\""},
        RefusedCase{R"({"command":"probe","exit_status":0,"kind":"fine"})",
                    "\"kind\" is not a probe's verdict"},
        RefusedCase{
            R"({"command":"probe","exit_status":1,"kind":"wraps","announced_bytes":8,"usable_bytes":-1})",
            "\"usable_bytes\" is not a count of bytes"}));

// The probe's own summary, as probe --json prints it, is read for the fleet's table.
TEST(RunSummary, ReadsAProbesVerdict) {
  // In a probe's summary "seconds" is a single number, 0.5, not a list. The same key with a
  // non-list value is refused for a write, so the reader has to tell the commands apart; here the
  // series simply stays empty.
  const SummaryReading reading = ReadRunSummary(
      R"({"command":"probe","target":"/dev/sdx","exit_status":1,"kind":"wraps",)"
      R"("announced_bytes":67108864,"usable_bytes":16777216,"seconds":0.5,"places":[]})");
  ASSERT_TRUE(reading.summary) << reading.problem;
  EXPECT_EQ(reading.summary->command, "probe");
  EXPECT_EQ(reading.summary->exitStatus, 1);
  EXPECT_EQ(reading.summary->settings, "target /dev/sdx");
  ASSERT_TRUE(reading.summary->probe);
  EXPECT_EQ(reading.summary->probe->kind, "wraps");
  EXPECT_EQ(reading.summary->probe->usableBytes, 16777216);
  EXPECT_TRUE(reading.summary->seconds.empty());
}

// A summary with extra text spliced in before its last brace.
std::string WriteSummaryWith(const std::string& extra) {
  // The fixed part already has two members, so a non-empty extra must begin with a comma to keep
  // the text valid JSON.
  return R"({"command": "write", "exit_status": 0)" + extra + "}";
}

// Reserves the full length first, because the longest text here is 2 bytes times 5 << 20, about 10
// MiB, and would otherwise be moved repeatedly as it grows. Zero times gives an empty text.
std::string Repeated(const std::string& part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// The short name in what goes into failure messages in place of the text, which can be megabytes
// long.
struct HostileSummary {
  const char* what;
  std::string text;
  std::string problem;  // the end of the reading's problem
};

class HostileSummaries : public ::testing::TestWithParam<HostileSummary> {};

// Before, deep nesting and lists of millions of values were parsed whole, gigabytes of memory
// for a file of a few hundred megabytes.
TEST_P(HostileSummaries, AreRefusedAtTheBound) {
  // Checks the exact problem, so a text turned down for another reason, such as plain "not JSON",
  // does not pass as a refusal at the bound.
  const SummaryReading reading = ReadRunSummary(GetParam().text);
  EXPECT_FALSE(reading.summary) << GetParam().what;
  EXPECT_EQ(reading.problem, "not a run summary of disktest-cli: " + GetParam().problem)
      << GetParam().what;
}

// The first text never closes its brackets, yet the expected problem is the depth: the bound has
// to be noticed on the way in, before the missing ends are. In the second, 17 nested objects
// inside the summary's own make 18 levels. The third has 5,242,881 values, one more than 5 << 20
// because of the closing "1]".
INSTANTIATE_TEST_SUITE_P(
    Table, HostileSummaries,
    ::testing::Values(
        HostileSummary{"nesting alone", Repeated("[", 1 << 20),
                       "it nests deeper than a run summary does"},
        HostileSummary{"nesting in a summary",
                       WriteSummaryWith(R"(, "x": )" + Repeated("{\"a\": ", 17) + "1" +
                                        Repeated("}", 17)),
                       "it nests deeper than a run summary does"},
        HostileSummary{"five million seconds",
                       WriteSummaryWith(R"(, "seconds": [)" + Repeated("1,", 5 << 20) + "1]"),
                       "it holds more values than a run summary does"}),
    [](const ::testing::TestParamInfo<HostileSummary>& info) {
      // GoogleTest does not accept spaces in a parameterized test's name, and the names in what
      // contain them, so the index is used: Case0, Case1 and Case2.
      return "Case" + std::to_string(info.index);
    });

// The other side of the bounds: 14 nested objects plus the summary's own make 15 levels and must
// be read. Together with the refused 18 levels this brackets the depth limit without fixing its
// exact value.
TEST(RunSummary, ARealSummarysDepthAndAMillionSecondsAreRead) {
  const SummaryReading nested = ReadRunSummary(
      WriteSummaryWith(R"(, "x": )" + Repeated("{\"a\": ", 14) + "1" + Repeated("}", 14)));
  EXPECT_TRUE(nested.summary) << nested.problem;
  const SummaryReading long_run = ReadRunSummary(
      WriteSummaryWith(R"(, "seconds": [)" + Repeated("1,", 1 << 20) + "1]"));
  ASSERT_TRUE(long_run.summary) << long_run.problem;
  // Each of the 1 << 20 repeats adds a value and the closing "1]" adds one more, so 1,048,577
  // seconds are kept, none dropped or merged.
  EXPECT_EQ(long_run.summary->seconds.size(), (1u << 20) + 1);
}

// Before, every extent of a hostile summary was kept and drawn, each a shape of the picture.
TEST(RunSummary, ExtentsBeyondWhatAVerifyKeepsCountAsDropped) {
  // The repeated piece ends in a comma, so a last extent without one has to follow to close the
  // list. That makes 12345 + 1 = 12346 extents.
  const std::string extent = R"({"offset": 0, "bytes": 512, "class": "zeroed"},)";
  const std::string damage = R"(, "damage": {"checked_bytes": 1, "ok_bytes": 0, "lost_bytes": 1,)"
                             R"( "extents_dropped": 5, "extents": [)" +
                             Repeated(extent, 12345) +
                             R"({"offset": 0, "bytes": 512, "class": "zeroed"}]})";
  const SummaryReading reading = ReadRunSummary(WriteSummaryWith(damage));
  ASSERT_TRUE(reading.summary) << reading.problem;
  ASSERT_TRUE(reading.summary->damage);
  EXPECT_EQ(reading.summary->damage->Extents().size(), 10000u);
  // The summary already reports 5 dropped extents, and the reader adds those it leaves out itself:
  // 5 + (12346 - 10000) = 2351. Neither count may replace the other.
  EXPECT_EQ(reading.summary->damage->ExtentsDropped(), 5 + 12346 - 10000);
}

}  // namespace
}  // namespace disktest::report
