#include "cli/cycle_command.h"

#include "platform/win_api.h"
#include "workers/block_pattern.h"
#include "workers/sequential_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {
namespace {

RunResult Verify(TestState& state, std::shared_ptr<TerminalWindow> window, TerminalOutput& output,
                 const CliOptions& options) {
  output.Note(window->IsChecked(Control::NO_BUFFERING)
                  ? "cycle: verifying the check file without the system cache"
                  : "cycle: verifying the check file through the system cache");
  return RunTest(state, std::move(window), output, VerifyWorker, options.seconds.value_or(0));
}

// The cycle's result is the verify's, with the write's part of the run before it and the write's
// failures kept: speed, size and damage stay the verify's.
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
}

}  // namespace

RunResult RunCycle(TestState& state, std::shared_ptr<TerminalWindow> window,
                   TerminalOutput& output, const CliOptions& options) {
  if (win::FileExists(CheckFileName)) return Verify(state, std::move(window), output, options);

  output.Note("cycle: no check file here, writing one");
  RunResult write =
      RunTest(state, window, output, SequentialWriteWorker, options.seconds.value_or(0));
  if (!write.started || write.stopped) return write;
  // The window's timer goes on only from a write that ended by itself with bytes written.
  if (state.RunState.load() != WriteDone || state.TotalBytes.load() == 0) {
    output.Note("cycle: the write wrote no block; no verify and no restart follow");
    return write;
  }
  window->SetChecked(Control::NO_BUFFERING);
  RunResult verify = Verify(state, std::move(window), output, options);
  PutWriteBefore(verify, write);
  return verify;
}

}  // namespace disktest::cli
