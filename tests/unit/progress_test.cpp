/*
 * Checks the speed figures taken from a run's byte counter: the sample at each timer tick, when
 * progress is due, and the average. A sample is the difference from PreviousTotal in the same
 * RunRecord, so the order of the calls matters.
 */
#include "core/progress.h"

#include <gtest/gtest.h>

namespace disktest {
namespace {

TEST(IntervalSample, FirstTickOnlySamplesThenEachTickGivesBytesPerSecond) {
  RunRecord state;
  EXPECT_EQ(TakeIntervalSample(state, TimerIntervalMs), std::nullopt);  // nothing moved
  state.TotalBytes = 1000;
  EXPECT_EQ(TakeIntervalSample(state, TimerIntervalMs), std::nullopt);  // first sample
  EXPECT_EQ(state.PreviousTotal, 1000);
  state.TotalBytes = 1000 + 52428800;
  EXPECT_EQ(TakeIntervalSample(state, TimerIntervalMs), "10,485,760");
  // A test that has ended keeps its total: every tick then logs 0.
  EXPECT_EQ(TakeIntervalSample(state, TimerIntervalMs), "0");
}

TEST(IntervalSample, AfterStopZeroedTheTotalsALateBlockRestartsSampling) {
  RunRecord state;
  state.TotalBytes = 65536;
  // A previous total of 0 means that no sample was taken yet.
  state.PreviousTotal = 0;
  EXPECT_EQ(TakeIntervalSample(state, TimerIntervalMs), std::nullopt);
  EXPECT_EQ(TakeIntervalSample(state, 999), "0");  // an interval below a second counts as one
}

TEST(IntervalSample, TheLineAsNumbers) {
  RunRecord state;
  state.TotalBytes = 1000;
  EXPECT_FALSE(TakeInterval(state, TimerIntervalMs));
  state.TotalBytes = 1000 + 52428803;
  const auto sample = TakeInterval(state, TimerIntervalMs);
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->seconds, 5u);
  EXPECT_EQ(sample->bytes, 52428803);
  // 52428803 / 5 is 10485760.6, rounded down.
  EXPECT_EQ(sample->bytesPerSecond, 10485760);
}

TEST(Progress, DueAndAverageAreExactAtTheirEdges) {
  EXPECT_FALSE(ProgressDue(1000, 0));
  EXPECT_TRUE(ProgressDue(1001, 0));
  // The tick counter wraps: 1000 - 0xFFFFFFFF is 1001 modulo 2^32.
  EXPECT_TRUE(ProgressDue(1000, 0xFFFFFFFFu));
  // 2500 ms count as 2 whole seconds; no time at all counts as one.
  EXPECT_EQ(AverageSpeed(10000000, 0, 2500), 5000000);
  EXPECT_EQ(AverageSpeed(10, 7, 7), 10);
}

}  // namespace
}  // namespace disktest
