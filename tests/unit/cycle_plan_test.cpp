#include "core/cycle_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/run_control.h"
#include "fake_host.h"
#include "platform/restart_standin.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::RecordedBox;

// A program that records what the plan asks of it, in order.
class RecordingProgram : public CycleProgram {
 public:
  struct Started {
    CycleStep step;
    RunSettings settings;
  };

  RunSettings Settings() override {
    calls.push_back("settings");
    return settings;
  }
  // The settings are kept as they arrive, so a test can look at what the plan changed in them
  // after Settings() handed them out.
  void Start(CycleStep step, RunSettings startSettings) override {
    calls.push_back("start");
    started.push_back({step, std::move(startSettings)});
  }
  void ShowUnbuffered() override { calls.push_back("show unbuffered"); }

  RunSettings settings = testing::SettingsWithBlock("4K");
  std::vector<std::string> calls;
  std::vector<Started> started;
};

// A size limit of 0 means attended. Otherwise the presence of the check file decides between
// verifying it and writing it first.
struct BeginCase {
  const char* name;
  std::int64_t sizeLimit;
  bool checkFileExists;
  CycleStep step;  // and the test started, if any
};

class CyclePlanBegin : public ::testing::TestWithParam<BeginCase> {};

TEST_P(CyclePlanBegin, StartsTheFirstTestWithTheProgramsSettingsInTheCycle) {
  const BeginCase& c = GetParam();
  CycleSettings cycle;
  cycle.SizeLimit = c.sizeLimit;
  const CyclePlan plan(cycle);
  RecordingProgram program;
  program.settings.Open.unbuffered = true;  // as the check boxes stand: kept
  EXPECT_EQ(plan.Begin(program, c.checkFileExists), c.step);
  if (c.step == CycleStep::None) {
    EXPECT_TRUE(program.started.empty());
    return;
  }
  ASSERT_EQ(program.started.size(), 1u);
  const RunSettings& settings = program.started[0].settings;
  EXPECT_EQ(program.started[0].step, c.step);
  EXPECT_EQ(settings.BlockSize, 4096);
  EXPECT_TRUE(settings.Open.unbuffered);
  EXPECT_EQ(settings.Cycle.SizeLimit, c.sizeLimit);
  // The plan must hang its own end hook on the settings, or the finished run could not lead to the
  // restart step.
  EXPECT_TRUE(settings.Ended);
  EXPECT_EQ(program.calls, (std::vector<std::string>{"settings", "start"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CyclePlanBegin,
    ::testing::Values(BeginCase{"AttendedStartsNothing", 0, true, CycleStep::None},
                      BeginCase{"NoCheckFileIsWritten", 1 << 20, false, CycleStep::Write},
                      BeginCase{"ACheckFileIsVerified", 1 << 20, true, CycleStep::Verify}),
    [](const auto& info) { return std::string(info.param.name); });

// The run state and the byte total together describe how the previous test ended.
struct AdvanceCase {
  const char* name;
  std::int64_t sizeLimit;
  std::int32_t runState;
  std::int64_t totalBytes;
  CycleStep step;
};

class CyclePlanAdvance : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(CyclePlanAdvance, StartsOnlyTheUnbufferedVerifyAfterAWriteWithBytes) {
  const AdvanceCase& c = GetParam();
  CycleSettings cycle;
  cycle.SizeLimit = c.sizeLimit;
  const CyclePlan plan(cycle);
  RecordingProgram program;
  RunRecord state;
  state.RunState = c.runState;
  state.TotalBytes = c.totalBytes;
  EXPECT_EQ(plan.Advance(program, state), c.step);
  // Stop and RestartStep are answers to the caller, just as None is: the program itself must not
  // be called for them.
  if (c.step != CycleStep::VerifyUnbuffered) {
    EXPECT_TRUE(program.calls.empty());
    return;
  }
  // Shown ticked before the verify starts, which runs unbuffered whatever the box said.
  EXPECT_EQ(program.calls, (std::vector<std::string>{"show unbuffered", "settings", "start"}));
  ASSERT_EQ(program.started.size(), 1u);
  EXPECT_EQ(program.started[0].step, CycleStep::VerifyUnbuffered);
  EXPECT_TRUE(program.started[0].settings.Open.unbuffered);
  EXPECT_EQ(program.started[0].settings.Cycle.SizeLimit, c.sizeLimit);
  EXPECT_TRUE(program.started[0].settings.Ended);
}

constexpr std::int64_t size = 4LL << 30;

// The byte total separates the first two rows: a write that put down nothing leaves nothing to
// verify, so the cycle stops. A running or stopped test leads nowhere, and neither does a finished
// write under a size limit of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CyclePlanAdvance,
    ::testing::Values(
        AdvanceCase{"AWriteWithBytes", size, WriteDone, 65536, CycleStep::VerifyUnbuffered},
        AdvanceCase{"AWriteWithNoBytes", size, WriteDone, 0, CycleStep::Stop},
        AdvanceCase{"ARunningTest", size, Running, 65536, CycleStep::None},
        AdvanceCase{"AStoppedTest", size, Stopped, 0, CycleStep::None},
        AdvanceCase{"AnAttendedWrite", 0, WriteDone, 65536, CycleStep::None},
        // Taken at the verify's own end, not here.
        AdvanceCase{"AVerify", size, VerifyDone, 65536, CycleStep::RestartStep}),
    [](const auto& info) { return std::string(info.param.name); });

// A run's end as the plan hears it: the restart step (the stand-in here) after an unattended
// verify only, in a scratch directory holding the instance semaphores.
class CyclePlanRunEnded : public ::testing::Test {
 protected:
  // Prepares a run in the plan's cycle of sizeLimit, finishes it with code and gives the
  // restart requests it made.
  int RestartsAfter(std::int64_t sizeLimit, RunStateCode code, bool openFailed = false,
                    bool restartWhenNothingChecked = true) {
    CycleSettings cycle;
    cycle.SizeLimit = sizeLimit;
    cycle.RestartWhenNothingChecked = restartWhenNothingChecked;
    // Collects what the restart step decided, so that a test can tell a step that was never
    // reached from one that made no request.
    cycle.Restart.tell = [this](RestartDecision decision) { decisions_.push_back(decision); };
    const CyclePlan plan(cycle);
    // Planned ties the run to the plan; settings that skip it are covered by the last test.
    RunSettings settings = plan.Planned(testing::SettingsWithBlock("4K"));
    settings.Host = host_;  // which may restart the machine
    auto run = PrepareTest(state_, events_, std::move(settings));
    // A fatal assertion cannot be used in a function that returns a value, so a failed preparation
    // is reported here and gives -1, which matches no expected count.
    EXPECT_NE(run, nullptr);
    if (run == nullptr) return -1;
    // Must be set before Finish, which is where the plan reads the outcome and decides about the
    // restart.
    run->Outcome().openFailed = openFailed;
    const int before = platform::RecordedRestartRequests();
    run->Finish(code);
    return platform::RecordedRestartRequests() - before;
  }

  // Declared before the host, whose initializer reads this path. Members are built in order of
  // declaration and destroyed in reverse, so the folder also outlives the host.
  testing::ScratchDir dir_;
  std::shared_ptr<testing::FakeHost> host_ =
      std::make_shared<testing::FakeHost>(
          platform::MachinePlaces{.postsFolders = {dir_.Path().string()}});
  RunRecord state_;
  std::shared_ptr<testing::RecordingEvents> events_ = std::make_shared<testing::RecordingEvents>();
  std::vector<RestartDecision> decisions_;
};

TEST_F(CyclePlanRunEnded, AnUnattendedVerifyEndsWithTheRestartStep) {
  EXPECT_EQ(RestartsAfter(4096, VerifyDone), 1);
  EXPECT_EQ(decisions_, std::vector<RestartDecision>{RestartDecision::SoleInstance});
  EXPECT_EQ(state_.RunState.load(), VerifyDone) << "the end code is written first";
  EXPECT_TRUE(events_->Boxes().empty());
}

// A refused restart shows in two places: one box through the events given to the run, and a flag
// in its outcome. The run is built by hand here because the outcome is read after Finish.
TEST_F(CyclePlanRunEnded, WithoutThePrivilegeTheRunsOwnEventsTellTheBoxAndItsOutcomeTheFailure) {
  host_->shutdownCapability = false;
  CycleSettings cycle;
  cycle.SizeLimit = 4096;
  const CyclePlan plan(cycle);
  RunSettings settings = plan.Planned(testing::SettingsWithBlock("4K"));
  settings.Host = host_;
  auto run = PrepareTest(state_, events_, std::move(settings));
  ASSERT_NE(run, nullptr);
  run->Finish(VerifyDone);
  EXPECT_EQ(events_->Boxes(),
            (std::vector<RecordedBox>{
                {"Not all privileges or groups referenced are assigned to the caller.\r\n",
                 testing::NoCaption}}));
  EXPECT_TRUE(run->Outcome().restartFailed);
}

TEST_F(CyclePlanRunEnded, NoOtherEndRestarts) {
  EXPECT_EQ(RestartsAfter(4096, WriteDone), 0);
  EXPECT_EQ(RestartsAfter(4096, RandomDone), 0);
  EXPECT_EQ(RestartsAfter(0, VerifyDone), 0);
  // The target could not be opened, so nothing was checked, and the cycle is told not to restart
  // in that case.
  EXPECT_EQ(RestartsAfter(4096, VerifyDone, true, false), 0);
  // Has to come before the last call, which does restart and so adds a decision. Up to here the
  // restart step was not even reached.
  EXPECT_TRUE(decisions_.empty());
  // The same failed open with the setting turned on does restart, so the setting alone makes the
  // difference.
  EXPECT_EQ(RestartsAfter(4096, VerifyDone, true, true), 1);
}

// The cycle has a size limit and the verify finishes normally, yet the settings did not pass
// through Planned. A size limit by itself must therefore not restart the machine.
TEST_F(CyclePlanRunEnded, ARunOutsideAnyPlanHearsNothing) {
  CycleSettings cycle;
  cycle.SizeLimit = 4096;
  auto run = PrepareTest(state_, events_, testing::SettingsWithBlock("4K", cycle));
  ASSERT_NE(run, nullptr);
  const int before = platform::RecordedRestartRequests();
  run->Finish(VerifyDone);
  EXPECT_EQ(platform::RecordedRestartRequests(), before);
}

}  // namespace
}  // namespace disktest
