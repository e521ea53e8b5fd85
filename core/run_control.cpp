/*
 * Starts and stops tests on a shared RunRecord. Prepare validates the settings, takes the block,
 * makes the new run current and tells Starting; StartTest then hands the context to a thread,
 * while PrepareTest returns it to the caller. No worker is waited for here: an older one sees the
 * new run number or the changed RunState at its next KeepRunning.
 */
#include "core/run_control.h"

#include <cstring>
#include <string>
#include <system_error>

#include "core/settings_texts.h"
#include "core/size_text.h"

namespace disktest {
namespace {

constexpr const char* settingsCaption = "Disk Test";

// PrepareTest with the data block taken by allocate.
std::unique_ptr<RunContext> Prepare(RunRecord& state, std::shared_ptr<RunEvents> events,
                                    RunSettings settings,
                                    AlignedBlock (*allocate)(std::size_t)) {
  // Both refusals come before the record is touched, so a refused start leaves a running test as
  // it was.
  if (!BlockSizeAllowed(settings.BlockSize)) {
    events->ShowBox({settingsCaption,
                     "Block size must be from 1 to " + Grouped(BlockSizeMax) + " bytes."});
    return nullptr;
  }
  AlignedBlock block = allocate(static_cast<std::size_t>(settings.BlockSize));
  if (!block) {
    events->ShowBox({settingsCaption, "Not enough memory for a data block of " +
                                          Grouped(settings.BlockSize) + " bytes."});
    return nullptr;
  }

  std::uint64_t runNumber = 0;
  {
    std::lock_guard gate(state.RunGate);
    // Raised under the same gate as the reset: an older worker's AddBytes either lands before and
    // is zeroed, or sees the new number and adds nothing.
    runNumber = ++state.CurrentRun;
    state.RunState = Running;
    state.TotalBytes = 0;
  }
  state.PreviousTotal = 0;

  // After the run number moved on: what an older run tells from here on is not shown.
  events->Starting();
  return std::make_unique<RunContext>(state, std::move(events), std::move(block), runNumber,
                                   std::move(settings));
}

}  // namespace

std::unique_ptr<RunContext> PrepareTest(RunRecord& state, std::shared_ptr<RunEvents> events,
                                        RunSettings settings) {
  return Prepare(state, std::move(events), std::move(settings), &AlignedBlock::Allocate);
}

bool StartTest(RunRecord& state, std::shared_ptr<RunEvents> events, RunSettings settings,
               Worker worker, std::function<void()> finished) {
  return StartTest(state, std::move(events), std::move(settings), worker,
                   [finished = std::move(finished)](const RunContext&) {
                     // The wrapping lambda is itself never empty, so an empty callback has to be
                     // caught here.
                     if (finished) finished();
                   });
}

bool StartTest(RunRecord& state, std::shared_ptr<RunEvents> events, RunSettings settings,
               Worker worker, std::function<void(const RunContext&)> finished) {
  // The block's pages are touched on the test's own thread: a block of 2 GiB takes seconds,
  // which would hold up the window that started it.
  std::shared_ptr<RunContext> run =
      Prepare(state, std::move(events), std::move(settings), &AlignedBlock::Reserve);
  if (!run) return false;
  try {
    // The shared pointer keeps the context alive after StartTest returns, until worker and
    // finished are done with it.
    state.Threads.Start([run, worker, finished = std::move(finished)] {
      std::memset(run->IoBuffer(), 0, static_cast<std::size_t>(run->BlockSize()));
      worker(*run);
      if (finished) finished(*run);
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Leaves CurrentRun alone, so the stopped run stays current and its Finish can still replace
// Stopped with its end code.
void Stop(RunRecord& state) {
  {
    std::lock_guard gate(state.RunGate);
    state.RunState = Stopped;
    state.TotalBytes = 0;
  }
  state.PreviousTotal = 0;
}

}  // namespace disktest
