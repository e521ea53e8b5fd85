/*
 * Runs one test on a worker while the main thread waits, and turns the finished report into an
 * exit status and a verdict. RunTest starts the worker, shows a line for each interval, stops the
 * test on a signal or a time limit, and leaves the worker behind if it outlasts the grace. The
 * results cross over once, through a shared Completion guarded by its mutex. PutWriteBefore joins
 * the report of a write to that of its verify, so that both read as one run.
 */
#include "cli/run_driver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string_view>

#include "cli/durability_text.h"
#include "cli/ending_signals.h"
#include "cli/verdict_text.h"
#include "core/progress.h"
#include "core/medium_size.h"
#include "core/size_text.h"
#include "report/whole_seconds.h"

namespace disktest::cli {
namespace {

// Carries the results from the completion callback to the waiting main thread. Both sides own it
// through a shared_ptr: after the grace RunTest returns while the worker may still be running, and
// a late callback must find it alive. Until done is true the other fields mean nothing.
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

// Why the program leaves without its worker: a read that never came back, or reads that went
// on (TotalBytes, zeroed by Stop, still grew) for longer than the grace.
std::string LeftBehindNote(bool readsWentOn) {
  const std::string grace = std::to_string(StopGraceMs / 1000) + " seconds";
  return readsWentOn ? "disktest-cli: the test did not end within " + grace +
                           " of Stop; leaving without it"
                     : "disktest-cli: the read under way did not return within " + grace +
                           " of Stop; leaving without it";
}

// A run's per-second series as whole seconds. Its last part, shorter than a second, would stand
// in the middle of a write-and-verify series as a whole second: always the slowest.
std::vector<SecondSample> WholeSecondsOf(const RunReport& run) {
  // The two lists run in parallel and are cut together; the loop that rebuilds the samples relies
  // on them keeping the same length.
  std::vector<std::int64_t> bytes;
  std::vector<std::int64_t> offsets;
  for (const SecondSample& second : run.seconds) {
    bytes.push_back(second.bytes);
    offsets.push_back(second.reached);
  }
  report::KeepWholeSeconds(bytes, offsets, run.elapsedMs);
  std::vector<SecondSample> whole;
  for (std::size_t i = 0; i < bytes.size(); ++i) whole.push_back({bytes[i], offsets[i]});
  return whole;
}

}  // namespace

// A signal outranks the test's own result. With a durability report, damage alone does not fail
// the run, but a failure beside it or a flush that was not honest does.
int ExitStatusOf(const RunReport& result) {
  if (result.signal != 0) return ExitStatusAfterSignal(result.signal);
  // After a cut, data that was still in flight may be lost without the medium failing.
  const bool failed = result.durability ? result.outcome.ReportsFailureBesideDamage() ||
                                              !result.durability->FlushHonest()
                                        : result.outcome.ReportsFailure();
  return !result.started || result.leftBehind || result.badBlocksNotWritten || failed ? 1 : 0;
}

RunReport RunTest(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                  TerminalOutput& output, const RunSettings& settings, Worker worker,
                  unsigned stopAfterSeconds) {
  using Clock = std::chrono::steady_clock;
  RunReport result;
  // A signal that is already there ends the run before StartTest is called.
  if ((result.signal = EndingSignal()) != 0) {
    result.stopped = true;
    return result;
  }
  auto completion = std::make_shared<Completion>();
  {
    // The hold covers only the start and ends with this block, before the loop below begins to
    // watch for signals.
    const EndingSignalsHeldBack heldBack;
    // Captures the shared_ptr by value, which keeps the Completion alive for the worker. The
    // figures are filled under the same lock as done, so the main thread sees all of them or none.
    const auto complete = [completion](const RunContext& run) {
      std::lock_guard lock(completion->mutex);
      completion->bytesMoved = run.BytesMoved();
      completion->outcome = run.Outcome();
      completion->totalSize = run.TotalSize();
      completion->seconds = run.Seconds();
      completion->elapsedMs = run.ElapsedMs();
      completion->done = true;
      completion->changed.notify_all();
    };
    result.started = StartTest(state, std::move(events), settings, worker, complete);
  }
  if (!result.started) return result;
  result.unbuffered = settings.Open.unbuffered;

  const auto start = Clock::now();
  auto nextTick = start + std::chrono::milliseconds(TimerIntervalMs);
  Clock::time_point stoppedAt;
  std::int64_t bytesBeforeStop = 0;
  std::unique_lock lock(completion->mutex);
  while (!completion->done) {
    // Neither a signal nor the clock notifies this variable, so the wait ends after 100 ms at the
    // latest to look at both. done is tested again because the wake may have had another cause.
    completion->changed.wait_for(lock, std::chrono::milliseconds(100));
    if (completion->done) break;
    const auto now = Clock::now();
    // 0 means no time limit.
    const bool timeUp = stopAfterSeconds != 0 && now - start >= std::chrono::seconds(stopAfterSeconds);
    if (!result.stopped && (EndingSignal() != 0 || timeUp)) {
      // Read before Stop, which zeroes the counter. With 5,000,000 bytes here and 20,000 more
      // moved after Stop, a worker left behind is reported with 5,020,000.
      bytesBeforeStop = state.TotalBytes.load();
      Stop(state);
      // Also keeps Stop from being called again on the next turn; stoppedAt has a meaning only
      // once this is set.
      result.stopped = true;
      stoppedAt = now;
    }
    if (result.stopped && now - stoppedAt >= std::chrono::milliseconds(StopGraceMs)) {
      // What the run would have told is the worker's, which it still holds: only the main
      // thread's own figures go into the result.
      const std::int64_t bytesSinceStop = state.TotalBytes.load();
      result.leftBehind = true;
      result.bytesMoved = bytesBeforeStop + bytesSinceStop;
      result.elapsedMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
      result.signal = EndingSignal();
      // Released before the note, so that slow output does not block a callback waiting for the
      // mutex.
      lock.unlock();
      output.Note(LeftBehindNote(bytesSinceStop != 0));
      return result;
    }
    if (now >= nextTick) {
      // Steps on from the planned time and not from now, so small delays do not add up over a long
      // run.
      nextTick += std::chrono::milliseconds(TimerIntervalMs);
      lock.unlock();
      if (const auto sample = TakeInterval(state, TimerIntervalMs)) {
        std::string line = Grouped(sample->bytesPerSecond);
        output.IntervalLine(line);
        result.intervalLines.push_back(std::move(line));
        result.intervals.push_back(*sample);
      }
      // Taken again before the loop reads done and waits on the variable.
      lock.lock();
    }
  }
  // Reached only with done true and the lock held, so the worker's figures are complete and can be
  // moved out.
  result.bytesMoved = completion->bytesMoved;
  result.outcome = std::move(completion->outcome);
  result.totalSize = completion->totalSize;
  result.seconds = std::move(completion->seconds);
  result.elapsedMs = completion->elapsedMs;
  lock.unlock();
  // Looked at once more, for a signal that came while the run was ending by itself.
  if ((result.signal = EndingSignal()) != 0) result.stopped = true;
  // Asked for only with damage, because VerdictOf returns no lines without it.
  if (result.outcome.damage) result.announcedBytes = AnnouncedBytesOf(*settings.Host, settings.CheckFolder);
  return result;
}

std::optional<std::int64_t> AnnouncedBytesOf(platform::Host& host, const std::string& folder) {
  const auto space = host.SpaceOf(folder);
  if (!space) return std::nullopt;
  // A total above the largest signed 64-bit number would turn negative in the cast, so it is
  // capped first.
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(space->total, std::numeric_limits<std::int64_t>::max()));
}

// Changes verify in place, so it must be called once per pair: a second call would insert the
// lines and add the counts again. Only the write's seconds are cut to whole ones, as the verify's
// last part stays at the end. bytesMoved and elapsedMs remain those of the verify.
void PutWriteBefore(RunReport& verify, const RunReport& write) {
  verify.intervalLines.insert(verify.intervalLines.begin(), write.intervalLines.begin(),
                              write.intervalLines.end());
  verify.intervals.insert(verify.intervals.begin(), write.intervals.begin(),
                          write.intervals.end());
  const std::vector<SecondSample> writeSeconds = WholeSecondsOf(write);
  verify.seconds.insert(verify.seconds.begin(), writeSeconds.begin(), writeSeconds.end());
  RunOutcome& outcome = verify.outcome;
  // Flags hold if either run set them, and counts add up: 1 failed read in the write and 2 in the
  // verify give 3.
  outcome.openFailed = outcome.openFailed || write.outcome.openFailed;
  outcome.measureFailed = outcome.measureFailed || write.outcome.measureFailed;
  outcome.failedReads += write.outcome.failedReads;
  outcome.failedWrites += write.outcome.failedWrites;
  outcome.volumeAtWrite = write.outcome.volumeAtWrite;
}

std::vector<std::string> VerdictOf(const RunReport& result) {
  if (!result.outcome.damage) return {};
  std::vector<std::string> lines =
      VerdictText(result.outcome, result.totalSize,
                  MediumSizeOf(result.outcome, result.announcedBytes), result.settings.pattern);
  if (result.durability) {
    constexpr std::string_view fake = "bottom line: the medium is fake";
    // A fake medium is the graver finding and keeps its bottom line. The test matches the opening
    // words of VerdictText's first line, so the two wordings must change together.
    if (!result.durability->FlushHonest() && !lines.empty() && !lines.front().starts_with(fake)) {
      lines.front() = AcknowledgedLossBottomLine(*result.durability);
    }
    const std::vector<std::string> durability = DurabilityText(*result.durability);
    lines.insert(lines.end(), durability.begin(), durability.end());
  }
  return lines;
}

}  // namespace disktest::cli
