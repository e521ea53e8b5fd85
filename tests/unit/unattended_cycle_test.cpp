/*
 * Checks the decisions of the write, verify and restart cycle with tables of cases. FirstCycleStep
 * picks the opening step from the size limit and the presence of a check file; NextCycleStep picks
 * the following one from the size limit, the end code and the bytes moved. A size limit of 0 means
 * attended use and gives CycleStep::None in both, while a negative limit runs the cycle as a
 * positive one does. The last test covers CycleSettings, whose restart policy is emptied once a
 * shared flag is set.
 */
#include "core/unattended_cycle.h"

#include <gtest/gtest.h>

#include "core/run_record.h"

namespace disktest {
namespace {

struct FirstCase {
  const char* name;
  std::int64_t sizeLimit;
  bool checkFileExists;
  CycleStep step;
};

class FirstCycleStepTest : public ::testing::TestWithParam<FirstCase> {};

TEST_P(FirstCycleStepTest, Decides) {
  const FirstCase& c = GetParam();
  EXPECT_EQ(FirstCycleStep(c.sizeLimit, c.checkFileExists), c.step);
}

// The lambda names each test after its case. GoogleTest needs these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstCycleStepTest,
    ::testing::Values(FirstCase{"AttendedWithoutAFile", 0, false, CycleStep::None},
                      FirstCase{"AttendedWithAFile", 0, true, CycleStep::None},
                      FirstCase{"NoCheckFileIsWritten", 1 << 20, false, CycleStep::Write},
                      FirstCase{"ACheckFileIsVerified", 1 << 20, true, CycleStep::Verify},
                      FirstCase{"ANegativeSizeIsUnattended", -1, false, CycleStep::Write},
                      FirstCase{"ANegativeSizeVerifiesAFile", -1, true, CycleStep::Verify}),
    [](const auto& info) { return std::string(info.param.name); });

struct NextCase {
  const char* name;
  std::int64_t sizeLimit;
  std::int32_t endCode;
  std::int64_t totalBytes;
  CycleStep step;
};

class NextCycleStepTest : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextCycleStepTest, Decides) {
  const NextCase& c = GetParam();
  EXPECT_EQ(NextCycleStep(c.sizeLimit, c.endCode, c.totalBytes), c.step);
}

// The LL keeps the shift in 64 bits; 4 GiB does not fit in an int.
constexpr std::int64_t size = 4LL << 30;

// The byte count matters after a write only: 65,536 bytes lead to VerifyUnbuffered and 0 bytes to
// Stop, but a verify leads to RestartStep with either.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextCycleStepTest,
    ::testing::Values(
        NextCase{"AWriteWithBytesIsVerifiedUnbuffered", size, WriteDone, 65536,
                 CycleStep::VerifyUnbuffered},
        NextCase{"AWriteWithNoBytesStopsTheCycle", size, WriteDone, 0, CycleStep::Stop},
        NextCase{"AVerifyEndsWithTheRestartStep", size, VerifyDone, 65536,
                 CycleStep::RestartStep},
        NextCase{"AnEmptyVerifyEndsWithTheRestartStepToo", size, VerifyDone, 0,
                 CycleStep::RestartStep},
        NextCase{"ANegativeSizeIsUnattended", -1, VerifyDone, 0, CycleStep::RestartStep},
        NextCase{"ARunningTestWaits", size, Running, 65536, CycleStep::None},
        NextCase{"AStoppedTestWaits", size, Stopped, 0, CycleStep::None},
        NextCase{"ARandomReadIsNoStepOfTheCycle", size, RandomDone, 65536, CycleStep::None},
        NextCase{"AReplayIsNoStepOfTheCycle", size, ReplayDone, 65536, CycleStep::None},
        NextCase{"AttendedWriteIsNotVerified", 0, WriteDone, 65536, CycleStep::None},
        NextCase{"AttendedVerifyDoesNotRestart", 0, VerifyDone, 65536, CycleStep::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CycleSettings, AWithdrawnRestartTellsAndRequestsNothing) {
  // The flag is shared with the settings, so storing true later reaches them although cycle is
  // const.
  auto withdrawn = std::make_shared<std::atomic<bool>>(false);
  int told = 0;
  const CycleSettings cycle{.SizeLimit = 1,
                            .Restart = {true, [&told](RestartDecision) { ++told; }},
                            .RestartWithdrawn = withdrawn};
  RestartPolicy inForce = cycle.RestartInForce();
  EXPECT_TRUE(inForce.requestRestart);
  ASSERT_TRUE(inForce.tell);
  inForce.tell(RestartDecision::SoleInstance);
  EXPECT_EQ(told, 1);
  withdrawn->store(true);
  // RestartInForce looks at the flag when it is called, so the policy has to be fetched again. Its
  // tell is then empty, and a caller must test it before calling it.
  inForce = cycle.RestartInForce();
  EXPECT_FALSE(inForce.requestRestart);
  EXPECT_FALSE(inForce.tell);
}

}  // namespace
}  // namespace disktest
