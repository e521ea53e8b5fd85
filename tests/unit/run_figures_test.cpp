/*
 * Checks the figures drawn from a run's bytes per second: the slowest and fastest second and the
 * slowest stretch of at least five seconds. A table covers the edge cases by hand, and random
 * series are compared with a plain search over all windows. The last test follows the same figures
 * into their JSON and text forms, where a missing figure or offset has to show as null or be left
 * out.
 */
#include "report/run_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace disktest::report {
namespace {

// The expected form of a SecondFigure. The second counts from 0, and the offset stays empty when
// the series comes without usable offsets.
struct Second {
  std::int64_t bytesPerSecond;
  std::int64_t second;
  std::optional<std::int64_t> offset;
};

// Here second is the first second of the stretch and bytesPerSecond its mean, cut to a whole
// number.
struct Stretch {
  std::int64_t seconds;
  std::int64_t bytesPerSecond;
  std::int64_t second;
  std::optional<std::int64_t> offset;
};

struct FiguresCase {
  std::string name;
  std::vector<std::int64_t> bytes;
  // Where each second ended in the file, one entry for each entry of bytes. Figures name where a
  // second began: in the row {10, 20, 5} with {10, 30, 35}, second 2 began at 35 - 5 = 30.
  std::vector<std::int64_t> offsets;
  std::optional<Second> slowest;
  std::optional<Second> fastest;
  std::optional<Stretch> stretch;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FiguresCase. It keeps failure output to the name instead of the contents of the case, one of
// which holds 100,000 numbers.
void PrintTo(const FiguresCase& figuresCase, std::ostream* out) { *out << figuresCase.name; }

class RunFiguresTable : public ::testing::TestWithParam<FiguresCase> {};

// ASSERT_EQ returns from this helper alone, so the caller goes on to its other figures after a
// mismatch. It also guards the reads below: past it, both optionals are filled or both are empty.
void ExpectSecond(const std::optional<SecondFigure>& actual, const std::optional<Second>& expected,
                  const char* which) {
  ASSERT_EQ(actual.has_value(), expected.has_value()) << which;
  if (!expected) return;
  EXPECT_EQ(actual->bytesPerSecond, expected->bytesPerSecond) << which;
  EXPECT_EQ(actual->second, expected->second) << which;
  EXPECT_EQ(actual->offset, expected->offset) << which;
}

TEST_P(RunFiguresTable, FindsTheSlowestAndFastestSecondAndTheSlowestStretch) {
  const FiguresCase& c = GetParam();
  const RunFigures figures = ComputeRunFigures(c.bytes, c.offsets);
  ExpectSecond(figures.slowestSecond, c.slowest, "slowest second");
  ExpectSecond(figures.fastestSecond, c.fastest, "fastest second");
  ASSERT_EQ(figures.slowestStretch.has_value(), c.stretch.has_value());
  if (!c.stretch) return;
  EXPECT_EQ(figures.slowestStretch->seconds, c.stretch->seconds);
  EXPECT_EQ(figures.slowestStretch->bytesPerSecond, c.stretch->bytesPerSecond);
  EXPECT_EQ(figures.slowestStretch->firstSecond, c.stretch->second);
  EXPECT_EQ(figures.slowestStretch->offset, c.stretch->offset);
}

// 100,000 seconds at this rate sum to 10^17, which fits 64 bits. Such a sum multiplied by a
// length, as a comparison of means by cross products does, reaches 10^22 and does not fit.
constexpr std::int64_t tera = 1'000'000'000'000;

// In the ties row the stretch is 13 / 5, cut to 2. In the dip row 50 + 40 + 60 + 50 + 50 = 250
// gives a mean of 50 from second 1, which began at 150 - 50 = 100. In the longer-window row each
// window of five contains the 10 and has a mean of 2, while all seven seconds give 10 / 7, shown
// as 1. In the stall row windows of five, six and seven zeros tie, and the longest wins.
INSTANTIATE_TEST_SUITE_P(
    Table, RunFiguresTable,
    ::testing::Values(
        FiguresCase{"empty series: no figures", {}, {}, std::nullopt, std::nullopt, std::nullopt},
        FiguresCase{"one second: slowest and fastest, no stretch", {7}, {},
                    Second{7, 0, std::nullopt}, Second{7, 0, std::nullopt}, std::nullopt},
        FiguresCase{"ties take the earliest second", {3, 1, 4, 1, 4}, {},
                    Second{1, 1, std::nullopt}, Second{4, 2, std::nullopt},
                    Stretch{5, 2, 0, std::nullopt}},
        FiguresCase{"offsets: where each second began", {10, 20, 5}, {10, 30, 35},
                    Second{5, 2, 30}, Second{20, 1, 10}, std::nullopt},
        FiguresCase{"a verify that starts later in the file", {10, 20, 5}, {1010, 1030, 1035},
                    Second{5, 2, 1030}, Second{20, 1, 1010}, std::nullopt},
        FiguresCase{"offsets of another length are ignored", {10, 20, 5}, {10, 30},
                    Second{5, 2, std::nullopt}, Second{20, 1, std::nullopt}, std::nullopt},
        FiguresCase{"a negative count is 0", {4, -3, 4}, {},
                    Second{0, 1, std::nullopt}, Second{4, 0, std::nullopt}, std::nullopt},
        FiguresCase{"exactly five seconds", {10, 10, 10, 10, 10}, {10, 20, 30, 40, 50},
                    Second{10, 0, 0}, Second{10, 0, 0}, Stretch{5, 10, 0, 0}},
        FiguresCase{"a stall of seven seconds is one stretch of seven",
                    {100, 100, 0, 0, 0, 0, 0, 0, 0, 100, 100}, {},
                    Second{0, 2, std::nullopt}, Second{100, 0, std::nullopt},
                    Stretch{7, 0, 2, std::nullopt}},
        FiguresCase{"a dip of five in a fast run", {100, 50, 40, 60, 50, 50, 100},
                    {100, 150, 190, 250, 300, 350, 450}, Second{40, 2, 150},
                    Second{100, 0, 0}, Stretch{5, 50, 1, 100}},
        FiguresCase{"a longer window can be slower than every five-second one",
                    {0, 0, 0, 10, 0, 0, 0}, {}, Second{0, 0, std::nullopt},
                    Second{10, 3, std::nullopt}, Stretch{7, 1, 0, std::nullopt}},
        FiguresCase{"terabytes a second for long runs do not overflow",
                    std::vector<std::int64_t>(100000, tera), {}, Second{tera, 0, std::nullopt},
                    Second{tera, 0, std::nullopt}, Stretch{100000, tera, 0, std::nullopt}}),
    [](const ::testing::TestParamInfo<FiguresCase>& info) {
      // The case names hold spaces and colons, which GoogleTest does not accept in test names, so
      // the index stands in for them.
      return "Case" + std::to_string(info.index);
    });

// The slowest stretch by the definition, over every window: lowest mean, then longest, then
// earliest.
Stretch BruteForceStretch(const std::vector<std::int64_t>& bytes) {
  // A length of 0 marks that no window has been taken yet; the first one looked at then counts as
  // lower.
  Stretch best{0, 0, 0, std::nullopt};
  std::int64_t bestSum = 0;
  for (std::size_t length = SlowestStretchMinSeconds; length <= bytes.size(); ++length) {
    for (std::size_t first = 0; first + length <= bytes.size(); ++first) {
      std::int64_t sum = 0;
      for (std::size_t i = first; i < first + length; ++i) sum += bytes[i];
      const auto seconds = static_cast<std::int64_t>(length);
      // Means are compared as cross products, because division would lose the difference: 13 in 5
      // seconds and 14 in 6 both cut to 2, yet 14 x 5 = 70 is less than 13 x 6 = 78, so the second
      // is slower.
      const bool lower = best.seconds == 0 || sum * best.seconds < bestSum * seconds;
      // A tie of the same length does not replace the best, and since windows are tried from left
      // to right the earliest stays.
      const bool equalAndLonger = sum * best.seconds == bestSum * seconds && seconds > best.seconds;
      if (lower || equalAndLonger) {
        best = {seconds, sum / seconds, static_cast<std::int64_t>(first), std::nullopt};
        // The exact sum is kept beside the result, as the mean stored there is already cut and
        // could not be used for the next comparison.
        bestSum = sum;
      }
    }
  }
  return best;
}

TEST(RunFigures, TheSlowestStretchAgreesWithEveryWindowLookedAt) {
  // A fixed seed gives the same series on each run, so a failing round number can be reproduced.
  std::mt19937 random(15);
  for (int round = 0; round < 400; ++round) {
    // Few distinct values, so many windows tie.
    std::vector<std::int64_t> bytes(5 + random() % 26);
    // Lengths run from 5 to 30 and values from 0 to 3, so a stretch of five always exists and the
    // plain 64-bit products of the search cannot overflow.
    for (std::int64_t& value : bytes) value = static_cast<std::int64_t>(random() % 4);
    const Stretch expected = BruteForceStretch(bytes);
    const RunFigures figures = ComputeRunFigures(bytes, {});
    ASSERT_TRUE(figures.slowestStretch.has_value());
    ASSERT_EQ(figures.slowestStretch->seconds, expected.seconds) << "round " << round;
    ASSERT_EQ(figures.slowestStretch->firstSecond, expected.second) << "round " << round;
    ASSERT_EQ(figures.slowestStretch->bytesPerSecond, expected.bytesPerSecond) << "round " << round;
  }
}

TEST(RunFigures, JsonHasTheShapesOfTheSummaryAndTheTextSaysTheSame) {
  const std::vector<std::int64_t> bytes = {100, 50, 40, 60, 50, 50, 100};
  const std::vector<std::int64_t> offsets = {100, 150, 190, 250, 300, 350, 450};
  const nlohmann::json json = FiguresJson(ComputeRunFigures(bytes, offsets));
  EXPECT_EQ(json.at("slowest_second"),
            (nlohmann::json{{"bytes_per_second", 40}, {"offset", 150}, {"second", 2}}));
  EXPECT_EQ(json.at("fastest_second"),
            (nlohmann::json{{"bytes_per_second", 100}, {"offset", 0}, {"second", 0}}));
  EXPECT_EQ(json.at("slowest_stretch"), (nlohmann::json{{"seconds", 5},
                                                        {"bytes_per_second", 50},
                                                        {"offset", 100},
                                                        {"second", 1}}));

  // Without offsets the key stays in the JSON with a null value, so readers can rely on its
  // presence.
  const nlohmann::json timeOnly = FiguresJson(ComputeRunFigures(bytes, {}));
  EXPECT_TRUE(timeOnly.at("slowest_second").at("offset").is_null());
  EXPECT_EQ(timeOnly.at("slowest_second").at("second"), 2);

  // Speeds are shown in whole MB/s, so rates of 40 to 100 bytes a second all read as 0; the
  // positions fall back to seconds.
  EXPECT_EQ(FiguresText(ComputeRunFigures(bytes, {})),
            "slowest second 0 MB/s at 2 s, fastest 0 MB/s at 0 s, slowest 5 s stretch 0 MB/s "
            "from 1 s");
  // Speeds count in millions of bytes but positions in MiB: 100,000,000 / 1,048,576 is 95.4. Two
  // seconds are too few for a stretch, so that part of the text is left out.
  const std::vector<std::int64_t> mega = {100'000'000, 20'000'000};
  EXPECT_EQ(FiguresText(ComputeRunFigures(mega, std::vector<std::int64_t>{100'000'000, 120'000'000})),
            "slowest second 20 MB/s at 95.4 MiB, fastest 100 MB/s at 0");
  EXPECT_EQ(FiguresText(ComputeRunFigures({}, {})), "");

  // An empty run gives an empty text, while the JSON keeps its three keys as nulls.
  const nlohmann::json empty = FiguresJson(ComputeRunFigures({}, {}));
  EXPECT_TRUE(empty.at("slowest_second").is_null());
  EXPECT_TRUE(empty.at("fastest_second").is_null());
  EXPECT_TRUE(empty.at("slowest_stretch").is_null());
}

}  // namespace
}  // namespace disktest::report
