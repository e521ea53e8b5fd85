/*
 * Checks how the highest value on a chart axis becomes round tick labels, and how single amounts
 * become short texts. Byte axes choose a binary unit first and then a step that reads well in it.
 * Time and speed axes get their value already in the unit, so only the step is chosen.
 */
#include "report/axis_ticks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace disktest::report {
namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr double GiB = 1024.0 * MiB;

struct TicksCase {
  double highestBytes;
  std::string unit;
  std::vector<std::string> labels;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// case.
void PrintTo(const TicksCase& ticksCase, std::ostream* out) {
  *out << ticksCase.highestBytes << " bytes";
}

class ByteTicksTable : public ::testing::TestWithParam<TicksCase> {};

TEST_P(ByteTicksTable, StepsThatReadWellInABinaryUnit) {
  const AxisTicks ticks = ByteTicks(GetParam().highestBytes, 10);
  EXPECT_EQ(ticks.unit.name, GetParam().unit);
  EXPECT_EQ(ticks.labels, GetParam().labels);
}

// The top label may lie above the data: 983040 bytes are 960 KiB, which steps of 200 cover at
// 1000. An axis without data still gets a range, 0 to 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteTicksTable,
    ::testing::Values(
        TicksCase{512 * MiB, "MiB", {"0", "128", "256", "384", "512"}},
        TicksCase{500 * MiB, "MiB", {"0", "100", "200", "300", "400", "500"}},
        TicksCase{3.73 * GiB, "GiB", {"0", "1", "2", "3", "4"}},
        TicksCase{1000 * MiB, "MiB", {"0", "200", "400", "600", "800", "1000"}},
        TicksCase{1024 * GiB, "TiB", {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        TicksCase{983040, "KiB", {"0", "200", "400", "600", "800", "1000"}},
        TicksCase{0, "B", {"0", "0.2", "0.4", "0.6", "0.8", "1"}}));

TEST(NiceTicks, TimeAndSpeedAxesUseOneTwoOrFiveTimesAPowerOfTen) {
  EXPECT_EQ(NiceTicks(10, 10, {"s", 1}).labels,
            (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
  EXPECT_EQ(NiceTicks(231, 8, {"MB/s", 1e6}).labels,
            (std::vector<std::string>{"0", "50", "100", "150", "200", "250"}));
  // The highest value rounds up to a whole step: 0.042 ends at 0.05.
  const AxisTicks slow = NiceTicks(0.042, 8, {"MB/s", 1e6});
  EXPECT_DOUBLE_EQ(slow.top, 0.05);
  EXPECT_EQ(slow.labels.back(), "0.05");
  const AxisTicks hours = NiceTicks(36000, 10, {"s", 1});
  EXPECT_EQ(hours.labels.back(), "40000");
  EXPECT_LE(hours.values.size(), 11u);
}

// Bytes divide by powers of 1024 and speeds by powers of 1000, so 44739242 reads 44.7 MB/s. Zero
// bytes drop the unit, zero speed keeps it.
TEST(ShortTexts, ThreeSignificantDigitsInTheFittingUnit) {
  EXPECT_EQ(ShortBytes(0), "0");
  EXPECT_EQ(ShortBytes(512), "512 B");
  EXPECT_EQ(ShortBytes(1536), "1.5 KiB");
  EXPECT_EQ(ShortBytes(128 * MiB), "128 MiB");
  EXPECT_EQ(ShortBytes(3.73 * GiB), "3.73 GiB");
  EXPECT_EQ(ShortSpeed(44739242), "44.7 MB/s");
  EXPECT_EQ(ShortSpeed(412e6), "412 MB/s");
  EXPECT_EQ(ShortSpeed(0), "0 MB/s");
}

}  // namespace
}  // namespace disktest::report
