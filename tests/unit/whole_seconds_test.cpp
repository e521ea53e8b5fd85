/*
 * Runs a table of sample series through KeepWholeSeconds, which edits both vectors in place, and
 * compares them with the expected ones.
 */
#include "report/whole_seconds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace disktest::report {
namespace {

using Series = std::vector<std::int64_t>;

struct WholeSecondsCase {
  const char* what;
  Series bytes;
  Series offsets;
  std::int64_t elapsedMs;
  Series keptBytes;
  Series keptOffsets;
};

class WholeSeconds : public ::testing::TestWithParam<WholeSecondsCase> {};

TEST_P(WholeSeconds, KeepsTheSamplesThatSpanASecond) {
  const WholeSecondsCase& c = GetParam();
  // GetParam returns a const row, so the call gets copies it can change.
  Series bytes = c.bytes;
  Series offsets = c.offsets;
  KeepWholeSeconds(bytes, offsets, c.elapsedMs);
  EXPECT_EQ(bytes, c.keptBytes) << c.what;
  EXPECT_EQ(offsets, c.keptOffsets) << c.what;
}

// Half of this in 1 ms scales to about 500 times the range, so the last row expects the cap.
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

// Two whole seconds fit in 2100 ms, so the third sample goes. A run under a second has its one
// sample scaled up: 500 in 250 ms gives 2000, while its offset stays 500. Zero ms leaves both
// series alone.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeSeconds,
    ::testing::Values(
        WholeSecondsCase{"the part after the last report goes", {10, 20, 3}, {10, 30, 33}, 2100,
                         {10, 20}, {10, 30}},
        WholeSecondsCase{"a time-only run", {10, 20, 3}, {}, 2100, {10, 20}, {}},
        WholeSecondsCase{"a run of a quarter second", {500}, {500}, 250, {2000}, {500}},
        WholeSecondsCase{"a run of a second and more", {500}, {500}, 1000, {500}, {500}},
        WholeSecondsCase{"a run that ended on its last whole second", {10, 20, 30}, {10, 30, 60},
                         3000, {10, 20, 30}, {10, 30, 60}},
        WholeSecondsCase{"the time not known", {10, 20, 3}, {10, 30, 33}, 0, {10, 20, 3},
                         {10, 30, 33}},
        WholeSecondsCase{"nothing moved", {0}, {0}, 10, {0}, {0}},
        WholeSecondsCase{"an empty series", {}, {}, 500, {}, {}},
        WholeSecondsCase{"a speed beyond the count's range", {largest / 2}, {}, 1, {largest},
                         {}}));

}  // namespace
}  // namespace disktest::report
