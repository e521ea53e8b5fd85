/*
 * Runs a test against a window object, with Ctrl-C as its stop button. The signal handler only
 * counts; RunTest's loop sees the count, presses Stop and keeps waiting until the worker's
 * callback has filled the shared Completion. The results can then be joined by PutWriteBefore and
 * put into words by VerdictOf. Install the handler before a run, or SIGINT keeps whatever action
 * it had.
 */
#include "cli/test_runner.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "cli/verdict_text.h"
#include "core/progress.h"
#include "core/medium_size.h"
#include "core/size_text.h"
#include "platform/win_api.h"

namespace disktest::cli {
namespace {

// Never set back to zero, so an interrupt also stops a test that is started later.
std::atomic<int> interrupts{0};

void OnInterrupt(int) {
  // fetch_add returns the old value: the first Ctrl-C sees 0 and only asks for a stop, the second
  // sees 1 and leaves at once with 130, which is 128 plus SIGINT's 2. _exit may be called from a
  // signal handler, while exit may not.
  if (interrupts.fetch_add(1) >= 1) ::_exit(130);
}

// Written by the worker and read by RunTest, both under the mutex; the other fields count only
// once done is true.
struct Completion {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::int64_t bytesMoved = 0;
  RunOutcome outcome;
  std::optional<std::int64_t> totalSize;
  std::vector<SecondSample> seconds;
  std::int64_t elapsedMs = 0;
};

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

RunResult RunTest(TestState& state, std::shared_ptr<TerminalWindow> window,
                  TerminalOutput& output, const CycleSettings& cycle, Worker worker,
                  unsigned stopAfterSeconds) {
  using Clock = std::chrono::steady_clock;
  RunResult result;
  // Held by the callback as well, so it lives as long as either side needs it.
  auto completion = std::make_shared<Completion>();
  result.started = StartTest(state, window, cycle, worker, [completion](const TestRun& run) {
    std::lock_guard lock(completion->mutex);
    completion->bytesMoved = run.BytesMoved();
    completion->outcome = run.Outcome();
    completion->totalSize = run.TotalSize();
    completion->seconds = run.Seconds();
    completion->elapsedMs = run.ElapsedMs();
    completion->done = true;
    completion->changed.notify_all();
  });
  if (!result.started) return result;
  result.unbuffered = window->IsChecked(Control::NO_BUFFERING);

  const auto start = Clock::now();
  auto nextTick = start + std::chrono::milliseconds(TimerIntervalMs);
  std::unique_lock lock(completion->mutex);
  while (!completion->done) {
    // Wakes at least about every 100 ms, because the signal handler does not notify the condition
    // variable. The mutex is free during the wait, which lets the callback in.
    completion->changed.wait_for(lock, std::chrono::milliseconds(100));
    if (completion->done) break;
    const auto now = Clock::now();
    const bool timeUp = stopAfterSeconds != 0 && now - start >= std::chrono::seconds(stopAfterSeconds);
    // The stopped flag keeps Stop from being pressed again on each later pass. Zero for
    // stopAfterSeconds leaves just the interrupt as a reason.
    if (!result.stopped && (interrupts.load() > 0 || timeUp)) {
      Stop(state, *window);
      result.stopped = true;
    }
    if (now >= nextTick) {
      // Stepping from the planned time keeps the ticks evenly spaced even when one is served late.
      // Sampling and printing happen without the lock, so the worker can finish meanwhile.
      nextTick += std::chrono::milliseconds(TimerIntervalMs);
      lock.unlock();
      if (const auto sample = TakeInterval(state, TimerIntervalMs)) {
        std::string line = Grouped(sample->bytesPerSecond);
        output.Line(line);
        result.intervalLines.push_back(std::move(line));
        result.intervals.push_back(*sample);
      }
      lock.lock();
    }
  }
  result.bytesMoved = completion->bytesMoved;
  result.outcome = std::move(completion->outcome);
  result.totalSize = completion->totalSize;
  result.seconds = std::move(completion->seconds);
  result.elapsedMs = completion->elapsedMs;
  lock.unlock();
  if (result.outcome.damage) {
    win::ULARGE_INTEGER total;
    // If the size cannot be read, announcedBytes is left untouched. A value beyond the signed
    // range is capped, as the cast would make it negative.
    if (win::GetDiskFreeSpaceExA(nullptr, nullptr, &total, nullptr)) {
      result.announcedBytes = static_cast<std::int64_t>(
          std::min<std::uint64_t>(total.QuadPart, std::numeric_limits<std::int64_t>::max()));
    }
  }
  return result;
}

// Inserts at the front, so the joined series run in time order. Failure flags are combined and
// counts added, which makes a second call for the same pair count the write twice.
void PutWriteBefore(RunResult& verify, const RunResult& write) {
  verify.intervalLines.insert(verify.intervalLines.begin(), write.intervalLines.begin(),
                              write.intervalLines.end());
  verify.intervals.insert(verify.intervals.begin(), write.intervals.begin(),
                          write.intervals.end());
  verify.seconds.insert(verify.seconds.begin(), write.seconds.begin(), write.seconds.end());
  RunOutcome& outcome = verify.outcome;
  outcome.openFailed = outcome.openFailed || write.outcome.openFailed;
  outcome.measureFailed = outcome.measureFailed || write.outcome.measureFailed;
  outcome.failedReads += write.outcome.failedReads;
  outcome.failedWrites += write.outcome.failedWrites;
  outcome.volumeAtWrite = write.outcome.volumeAtWrite;
}

std::vector<std::string> VerdictOf(const RunResult& result) {
  // Without a damage report there is nothing to judge, and the caller gets an empty list.
  if (!result.outcome.damage) return {};
  return VerdictText(result.outcome, result.totalSize,
                     MediumSizeOf(result.outcome, result.announcedBytes));
}

}  // namespace disktest::cli
