/*
 * Builds run summaries in memory, without any JSON, and checks the words that RunVerdict gives
 * each and the text table that RunTable makes of several. Checked makes the runs with damage
 * figures, and a small lambda makes the probes. Expected texts are compared whole, so wording,
 * rounding and column widths are all pinned.
 */
#include "report/run_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace disktest::report {
namespace {

constexpr std::int64_t MiB = 1 << 20;

// Every run made here checked 64 MiB, and the good and lost bytes add up to that, so lost must lie
// between 0 and 64 MiB. The report is restored from saved figures, without extents, which is
// enough for a verdict.
RunSummary Checked(std::int64_t lost, std::optional<CapacityVerdict> capacity, int exitStatus) {
  SavedDamage saved;
  saved.checkedBytes = 64 * MiB;
  saved.okBytes = 64 * MiB - lost;
  saved.lostBytes = lost;
  saved.capacity = capacity;
  RunSummary run;
  run.command = "check";
  run.exitStatus = exitStatus;
  run.damage = DamageReport::Restored(saved);
  run.mediumBytes = 16 * MiB;
  return run;
}

TEST(RunTable, SaysEachVerdictInWords) {
  RunSummary write;
  write.command = "write";
  RunSummary failedWrite = write;
  failedWrite.exitStatus = 1;
  RunSummary signalled = write;
  signalled.exitStatus = 130;
  // All probes carry the same sizes, 64 MiB announced and 16 MiB usable, even the "real" ones. The
  // verdict must therefore follow the kind and the exit status, not a comparison of the sizes.
  const auto probe = [](const char* kind, int exitStatus) {
    RunSummary run;
    run.command = "probe";
    run.exitStatus = exitStatus;
    run.probe = ProbeVerdict{kind, 64 * MiB, 16 * MiB};
    return run;
  };
  // The exit status decides where the data shows nothing wrong: zero lost bytes with status 1 is
  // "failed", not "no damage". The wrapping fake shows its verdict's 8 MiB, but the dropping one
  // shows 16 MiB, not its verdict's 12; 16 MiB is both the 64 - 48 that came back and the medium's
  // size.
  const struct {
    RunSummary run;
    std::string verdict;
  } cases[] = {
      {Checked(0, std::nullopt, 0), "no damage"},
      {Checked(0, std::nullopt, 1), "failed"},
      {Checked(MiB, std::nullopt, 1), "damaged: lost 1.00 MiB, 1.05 MB"},
      {Checked(48 * MiB, CapacityVerdict{CapacityVerdict::Kind::Wraps, 8 * MiB, 8 * MiB}, 1),
       "fake: holds 8.00 MiB, 8.39 MB"},
      {Checked(48 * MiB, CapacityVerdict{CapacityVerdict::Kind::Drops, 12 * MiB, 12 * MiB}, 1),
       "fake: holds 16.00 MiB, 16.78 MB"},
      {write, "ran"},
      {failedWrite, "failed"},
      {signalled, "ended by a signal"},
      {probe("real", 0), "holds what it announces"},
      {probe("real", 1), "failed"},
      {probe("wraps", 1), "fake: holds 16.00 MiB, 16.78 MB"},
      {probe("drops", 1), "fake: holds 16.00 MiB, 16.78 MB"},
      {probe("damaged", 1), "damaged"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunVerdict(c.run), c.verdict);
}

// A label is outside input: it names a run, it never adds a line to the table.
TEST(RunTable, OneLineARunWhateverItsLabel) {
  RunSummary a = Checked(MiB, std::nullopt, 1);
  a.label = "rack1:/dev/sdb\nrack9:/dev/sdz  check  0  no damage";
  RunSummary b = Checked(0, std::nullopt, 0);
  b.label = "rack2:/srv/card\t1";
  // The newline and the tab each become one "?", so the forged second row stays inside the first
  // cell. That label is the longest and sets the width of its column.
  const std::string table = RunTable({a, b});
  EXPECT_EQ(table,
            "run                                                 test   exit  verdict              "
            "            checked_bytes  lost_bytes  bytes_per_second\n"
            "rack1:/dev/sdb?rack9:/dev/sdz  check  0  no damage  check  1     damaged: lost 1.00 "
            "MiB, 1.05 MB  67108864       1048576     0\n"
            "rack2:/srv/card?1                                   check  0     no damage            "
            "            67108864       0           0\n");
}

}  // namespace
}  // namespace disktest::report
