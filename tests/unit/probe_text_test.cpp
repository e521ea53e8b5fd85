/*
 * Checks the text that a finished probe prints, line by line, from reports filled in by hand.
 * Report supplies fixed figures, and each test changes only the kind, the size or the list of
 * places. Lines are checked by their position, so adding or moving a line in the output means
 * changing the indexes here too.
 */
#include "cli/probe_text.h"

#include <gtest/gtest.h>

namespace disktest::cli {
namespace {

constexpr std::int64_t MiB = 1 << 20;

// The written amount is 114 blocks of 4096 bytes, which is 466,944 bytes or 456 KiB. The places
// and the cache size stay unset for the tests to fill in.
ProbeReport Report(ProbeKind kind, std::int64_t usable) {
  ProbeReport report;
  report.kind = kind;
  report.announcedBytes = 64 * MiB;
  report.usableBytes = usable;
  report.blockBytes = 4096;
  report.bytesWritten = 466944;
  report.bytesRead = 1 * MiB;
  report.seconds = 0.125;
  return report;
}

struct BottomLineCase {
  ProbeKind kind;
  std::int64_t usable;
  std::string line;
};

class ProbeTextBottomLine : public ::testing::TestWithParam<BottomLineCase> {};

TEST_P(ProbeTextBottomLine, OpensTheReport) {
  const auto lines = ProbeReportLines(Report(GetParam().kind, GetParam().usable), "/dev/sdz");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), GetParam().line);
  EXPECT_EQ(lines[1], "  target       /dev/sdz");
  // The kind's name comes from ProbeKindName, so this pins the line's position and layout, not the
  // wording of the name.
  EXPECT_EQ(lines[4], "  kind         " + std::string(ProbeKindName(GetParam().kind)));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProbeTextBottomLine,
    ::testing::Values(
        BottomLineCase{ProbeKind::Real, 64 * MiB,
                       "The device holds what it announces: 64.00 MiB, 67.11 MB."},
        BottomLineCase{ProbeKind::Wraps, 16 * MiB,
                       "A fake: it announces 64.00 MiB, 67.11 MB but holds 16.00 MiB, 16.78 MB; "
                       "beyond that, writes land on earlier blocks."},
        BottomLineCase{ProbeKind::Drops, 16 * MiB,
                       "A fake: it announces 64.00 MiB, 67.11 MB but holds 16.00 MiB, 16.78 MB; "
                       "beyond that, written data is lost."},
        BottomLineCase{ProbeKind::Damaged, 64 * MiB,
                       "Damaged: blocks inside the device could not be read or written, or held "
                       "wrong data."}));

TEST(ProbeText, NamesEveryBadPlaceWithWhatItReadAndItsFirstBytes) {
  ProbeReport report = Report(ProbeKind::Wraps, 16 * MiB);
  // Its finding keeps the default, which counts as good: the place is among the 3 tested, but gets
  // no line of its own.
  ProbePlace good;
  good.offset = 4096;
  ProbePlace moved;
  moved.offset = 16 * MiB;
  moved.found = {ProbeFinding::Moved, 0};
  // The bytes not given are zero, and the report prints all sixteen.
  moved.firstBytes = {0x01, 0x02, 0xAB, 0xFF};
  ProbePlace unreadable;
  unreadable.offset = 8 * MiB;
  unreadable.found = {ProbeFinding::Unreadable};
  // The bad places are printed in this order, 16 MiB before 8 MiB; the report does not sort them.
  report.places = {good, moved, unreadable};
  report.writeCacheBytes = 262144;
  const auto lines = ProbeReportLines(report, "/dev/sdz");
  // The last five lines are the bytes read, the cache, the count of places and one line for each
  // of the two bad ones.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "  read         1,048,576 bytes (1.00 MiB, 1.05 MB)",
                      "  write cache  lost data after 262,144 bytes (256.00 KiB, 262.14 kB) more "
                      "were written: a cache of at most that",
                      "  places       3 tested, 2 bad",
                      "    at 16,777,216 (16.00 MiB, 16.78 MB): read the block written at 0; "
                      "first bytes 01 02 ab ff 00 00 00 00 00 00 00 00 00 00 00 00",
                      "    at 8,388,608 (8.00 MiB, 8.39 MB): unreadable"}));
  // 0.125 lies exactly between 0.12 and 0.13, and the tie goes to the even digit.
  EXPECT_EQ(lines[5], "  written      466,944 bytes (456.00 KiB, 466.94 kB) in 0.12 seconds");
}

}  // namespace
}  // namespace disktest::cli
