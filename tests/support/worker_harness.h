// Runs one worker as the window would: on its own thread until its end, or on the test's own
// thread in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/cycle_plan.h"
#include "core/run_control.h"
#include "core/run_record.h"
#include "fake_host.h"
#include "platform/host/machine_places.h"
#include "platform/restart_standin.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"

namespace disktest::testing {

// StartTest(settings, worker) and waits until it has returned; false if the test did not start
// or did not end within timeoutMs.
bool RunToEnd(RunRecord& state, std::shared_ptr<RecordingEvents> events, RunSettings settings, Worker worker,
              int timeoutMs = 60000);

// Whether the last worker run as NotingRelease<worker> had released its data block on return.
inline std::atomic<bool> blockReleased{false};

// worker, then notes in blockReleased whether it released its data block.
template <Worker worker>
void NotingRelease(RunContext& run) {
  worker(run);
  blockReleased = run.IoBuffer() == nullptr;
}

// worker (a write or a verify) on the test's own thread, on a fake host, in a scratch directory
// (the current directory meanwhile) that also holds its instance semaphores; every event
// recorded, restart requests counted from the start.
template <Worker worker, class Host = FakeHost>
struct WorkerRun {
  WorkerRun() = default;
  WorkerRun(const WorkerRun&) = delete;
  WorkerRun& operator=(const WorkerRun&) = delete;

  // The run the window would prepare with block and increment in its boxes and sizeLimit as
  // the size limit; nullptr when it would not start.
  std::unique_ptr<RunContext> Prepare(const std::string& block, const std::string& increment,
                                   std::int64_t sizeLimit = 0) {
    CycleSettings cycle;
    cycle.SizeLimit = sizeLimit;
    cycle.Restart = restart;
    SettingsTexts texts = PresetTexts();
    texts.blockSize = block;
    texts.valueIncrement = increment;
    texts.open = open;
    // In the program's cycle, whose plan takes the restart step at an unattended verify's end.
    const CyclePlan plan(cycle);
    RunSettings settings = plan.Planned(SettingsOfTexts(texts));
    settings.Host = host;
    settings.FlushEvery = flushEvery;
    settings.Witness = witness;
    return PrepareTest(state, events, std::move(settings));
  }
  // Prepares as above and runs worker to its end; the run, or nullptr (a failure of the
  // running test) when it would not start.
  std::unique_ptr<RunContext> Run(const std::string& block, const std::string& increment,
                               std::int64_t sizeLimit = 0) {
    auto run = Prepare(block, increment, sizeLimit);
    EXPECT_NE(run, nullptr);
    if (run != nullptr) worker(*run);
    return run;
  }
  // Restart requests since this object was made.
  int Restarts() const { return platform::RecordedRestartRequests() - restartsBefore; }

  ScratchDir dir;
  std::shared_ptr<Host> host =
      std::make_shared<Host>(platform::MachinePlaces{.postsFolders = {dir.Path().string()}});
  RunRecord state;
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  int restartsBefore = platform::RecordedRestartRequests();
  // The restart policy, the open options and the flushes the prepared run carries.
  RestartPolicy restart;
  OpenOptions open;
  std::int64_t flushEvery = 0;
  std::shared_ptr<WriteWitness> witness;
};

}  // namespace disktest::testing
