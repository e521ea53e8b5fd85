// The workers a face holds: a new one never waits for an old one, the holder's end joins them,
// and the program's end is not held by a worker that never returns.
#include "core/run_threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "done_latch.h"
#include "poll_until.h"

namespace disktest {
namespace {

using testing::DoneLatch;
using testing::PollUntil;

TEST(RunThreads, ANewWorkerStartsWhileAnOlderOneRunsAndThoseReturnedAreJoined) {
  DoneLatch release;
  DoneLatch secondRan;
  RunThreads threads;
  threads.Start([&release] { release.Wait(60000); });
  threads.Start([&secondRan] { secondRan.Set(); });
  ASSERT_TRUE(secondRan.Wait(10000));
  ASSERT_TRUE(PollUntil([&threads] { return threads.Running() == 1; }, 10000));
  release.Set();
  ASSERT_TRUE(PollUntil([&threads] { return threads.Running() == 0; }, 10000));
  // Nothing runs: the program's end returns and leaves the joins to the holder's end.
  threads.EndProgram(3);
}

TEST(RunThreads, TheHoldersEndWaitsForAWorkerThatStillRuns) {
  DoneLatch started;
  DoneLatch leaving;
  std::atomic<bool> ended{false};
  {
    RunThreads threads;
    threads.Start([&] {
      started.Set();
      leaving.Wait(60000);
      ended = true;
    });
    ASSERT_TRUE(started.Wait(10000));
    // The worker ends only once the holder is going: without the join its end would come late.
    leaving.Set();
  }
  EXPECT_TRUE(ended.load());
}

// A run's block, events and record go with the work, on its thread: a worker that counted as
// returned before then could be ended with the process halfway through them.
TEST(RunThreads, AWorkerRunsUntilWhatItsWorkHeldIsGone) {
  DoneLatch going;
  DoneLatch mayGo;
  RunThreads threads;
  std::shared_ptr<void> held(nullptr, [&going, &mayGo](void*) {
    going.Set();
    mayGo.Wait(60000);
  });
  // The work holds the only reference.
  threads.Start([held = std::move(held)] {});
  ASSERT_TRUE(going.Wait(10000));
  EXPECT_EQ(threads.Running(), 1u);
  mayGo.Set();
  EXPECT_TRUE(PollUntil([&threads] { return threads.Running() == 0; }, 10000));
}

// As a worker waits on a box that the ended window no longer shows: the program's end must
// neither wait for it nor tear down what it uses.
TEST(RunThreadsDeathTest, TheProgramsEndDoesNotWaitForAWorkerThatNeverReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A program's end that waited would hang: the alarm ends it with another status.
        alarm(20);
        DoneLatch never;
        RunThreads threads;
        threads.Start([&never] {
          while (!never.Wait(60000)) {
          }
        });
        // Fully buffered: only the end's flush writes it.
        std::setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);
        std::fputs("said before the end", stderr);
        threads.EndProgram(7);
      },
      ::testing::ExitedWithCode(7), "said before the end");
}

}  // namespace
}  // namespace disktest
