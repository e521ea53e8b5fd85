// The instance count across real processes: each holder is a program of its own.
#include "core/instance_count.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/restart_step.h"
#include "held_process.h"
#include "observed_instance_count.h"
#include "platform/linux/linux_host.h"
#include "platform/restart_standin.h"
#include "recording_events.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::ObservedInstanceCount;
using testing::HeldProcess;
using testing::ScratchDir;

// The holders and the test process meet in one scratch folder: each holder gets its path as an
// argument and host_ is given it as its posts folder. The counts are thus kept apart from other
// instances on the machine.
class InstanceCountProcesses : public ::testing::Test {
 protected:
  // A new instance, counted as a program counts itself at its start.
  std::unique_ptr<HeldProcess> StartInstance(const std::string& expectedAnswer = "accepted") {
    // SEMAPHORE_HOLDER is the program to run. It counts itself when asked "count", so the instance
    // is counted, or refused, by the time this method returns.
    auto instance = std::make_unique<HeldProcess>(
        std::vector<std::string>{SEMAPHORE_HOLDER, dir_.Path().string()});
    EXPECT_EQ(instance->Ask("count"), expectedAnswer);
    return instance;
  }

  // Must stay above host_, whose initializer reads this folder's path.
  ScratchDir dir_;
  linux_host::LinuxHost host_{platform::MachinePlaces{.postsFolders = {dir_.Path().string()}}};
};

TEST_F(InstanceCountProcesses, OneInstanceCountsOneTwoCountTwoAndAnExitTakesItsCountBack) {
  auto first = StartInstance();
  // The test process looks at the count without being part of it: one holder gives 1.
  EXPECT_EQ(ObservedInstanceCount(host_), 1);
  auto second = StartInstance();
  EXPECT_EQ(ObservedInstanceCount(host_), 2);
  EXPECT_EQ(second->Finish(), 0);
  EXPECT_EQ(ObservedInstanceCount(host_), 1);
  EXPECT_EQ(first->Finish(), 0);
  EXPECT_EQ(ObservedInstanceCount(host_), 0);
}

// Before, the refused third held nothing: once a counted one left, the count showed 1 while two
// instances ran, and either would restart the machine under the other.
TEST_F(InstanceCountProcesses, AThirdInstanceIsRefusedYetCountsWhileItRuns) {
  auto first = StartInstance();
  auto second = StartInstance();
  auto third = StartInstance("refused");
  // Three instances run, but the count shows no more than its maximum of two.
  EXPECT_EQ(ObservedInstanceCount(host_), 2);
  EXPECT_EQ(first->Finish(), 0);
  // The post of the refused third now shows. This is what makes the second answer "other" below
  // instead of restarting the machine under the third.
  EXPECT_EQ(ObservedInstanceCount(host_), 2) << "two instances still run";
  EXPECT_EQ(second->Ask("restart"), "other");
  EXPECT_EQ(third->Finish(), 0);
  EXPECT_EQ(ObservedInstanceCount(host_), 1);
  EXPECT_EQ(second->Ask("restart"), "sole");
  EXPECT_EQ(second->Finish(), 0);
  EXPECT_EQ(ObservedInstanceCount(host_), 0);
}

// Before, a killed instance's count stayed while any other instance held the semaphore, and
// the survivor never restarted again.
TEST_F(InstanceCountProcesses, AKilledInstanceStopsCountingAtOnce) {
  auto crashed = StartInstance();
  // A killed process gets no chance to take its own count back, so the count must fall without its
  // help.
  crashed->Kill();
  EXPECT_EQ(ObservedInstanceCount(host_), 0);
  auto next = StartInstance();
  EXPECT_EQ(ObservedInstanceCount(host_), 1);
  auto alsoCrashed = StartInstance();
  EXPECT_EQ(ObservedInstanceCount(host_), 2);
  // The survivor must see the other instance while it runs and be sole again once it is killed,
  // with no step of its own in between.
  EXPECT_EQ(next->Ask("restart"), "other");
  alsoCrashed->Kill();
  EXPECT_EQ(ObservedInstanceCount(host_), 1);
  EXPECT_EQ(next->Ask("restart"), "sole");
  EXPECT_EQ(next->Finish(), 0);
  EXPECT_EQ(ObservedInstanceCount(host_), 0);
}

TEST_F(InstanceCountProcesses, TheRestartStepRestartsOnlyTheSoleCountedInstance) {
  auto first = StartInstance();
  EXPECT_EQ(first->Ask("restart"), "sole");
  EXPECT_EQ(ObservedInstanceCount(host_), 1) << "the step leaves the count as it found it";
  auto second = StartInstance();
  EXPECT_EQ(first->Ask("restart"), "other");
  // Neither of two running instances may restart, whichever is asked.
  EXPECT_EQ(second->Ask("restart"), "other");
  EXPECT_EQ(ObservedInstanceCount(host_), 2);
  EXPECT_EQ(second->Finish(), 0);
  EXPECT_EQ(first->Ask("restart"), "sole");
  EXPECT_EQ(first->Finish(), 0);
}

TEST_F(InstanceCountProcesses, WithNoInstanceCountedTheRestartStepCountsItselfAndRestarts) {
  // The recorded requests belong to the whole process and not to this test, so the test compares
  // with the number before the step.
  const int before = platform::RecordedRestartRequests();
  std::vector<RestartDecision> decisions;
  testing::RecordingEvents events;
  // Called in the test process itself, which has not counted itself before. The step has to take a
  // count, find that it is the sole one and give it back.
  RestartIfSoleInstance(host_, events,
                        {true, [&](RestartDecision d) { decisions.push_back(d); }});
  EXPECT_EQ(decisions, std::vector<RestartDecision>{RestartDecision::SoleInstance});
  EXPECT_EQ(platform::RecordedRestartRequests(), before + 1);
  EXPECT_EQ(ObservedInstanceCount(host_), 0) << "its posts went with it";
}

TEST_F(InstanceCountProcesses, AnInstanceWithoutASemaphoreRunsUncounted) {
  // The folder does not exist, so no posts can be opened in it.
  linux_host::LinuxHost uncounted({.postsFolders = {(dir_.Path() / "missing").string()}});
  {
    const InstanceCount count = CountInstance(uncounted);
    EXPECT_FALSE(count.posts.has_value());
    EXPECT_FALSE(count.accepted);
  }
  std::vector<RestartDecision> decisions;
  testing::RecordingEvents events;
  RestartIfSoleInstance(uncounted, events,
                        {false, [&](RestartDecision d) { decisions.push_back(d); }});
  // A count that cannot be opened is told as a decision of its own and not taken for a sole
  // instance.
  EXPECT_EQ(decisions, std::vector<RestartDecision>{RestartDecision::NoSemaphore});
}

}  // namespace
}  // namespace disktest
