// Start, Stop and a new start at once: each worker keeps its own block, counters and end code.
#include "core/run_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "poll_until.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "worker_harness.h"

namespace disktest {
namespace {

using testing::RecordingEvents;

std::atomic<int> releaseSlowWorker{0};
std::atomic<bool> slowWorkerEnded{false};

// Moves one block per pass until told to go, then adds one more block and ends like a worker.
void SlowWorker(RunContext& run) {
  run.StartClock();
  while (run.KeepRunning()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.AddBytes(run.BlockSize());
  }
  while (releaseSlowWorker.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  run.AddBytes(run.BlockSize());
  run.ReleaseBlock();
  run.Finish(WriteDone);
  slowWorkerEnded = true;
  slowWorkerEnded.notify_all();
}

void QuickWorker(RunContext& run) {
  run.AddBytes(run.BlockSize());
  run.ReleaseBlock();
  run.Finish(VerifyDone);
}

TEST(TestControlThreads, StopThenImmediateStartKeepsTheOldWorkerOutOfTheNewTest) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  releaseSlowWorker = 0;
  slowWorkerEnded = false;
  ASSERT_TRUE(StartTest(state, events, testing::PresetSettings(), SlowWorker));
  ASSERT_TRUE(testing::PollUntil([&] { return state.TotalBytes.load() != 0; }));
  Stop(state);

  ASSERT_TRUE(testing::RunToEnd(state, events, testing::SettingsWithBlock("4K"), QuickWorker));
  releaseSlowWorker = 1;
  slowWorkerEnded.wait(false);

  // The old worker's last block and end code went nowhere.
  EXPECT_EQ(state.TotalBytes.load(), 4096);
  EXPECT_EQ(state.RunState.load(), VerifyDone);
}

TEST(TestControlThreads, StopLetsTheCurrentWorkerWriteItsEndCodeOverStopped) {
  auto events = std::make_shared<RecordingEvents>();
  RunRecord state;
  releaseSlowWorker = 1;
  slowWorkerEnded = false;
  ASSERT_TRUE(StartTest(state, events, testing::PresetSettings(), SlowWorker));
  ASSERT_TRUE(testing::PollUntil([&] { return state.TotalBytes.load() != 0; }));
  Stop(state);
  slowWorkerEnded.wait(false);
  EXPECT_EQ(state.RunState.load(), WriteDone);
}

}  // namespace
}  // namespace disktest
