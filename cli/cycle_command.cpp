#include "cli/cycle_command.h"

#include "platform/win_api.h"
#include "workers/block_pattern.h"
#include "workers/sequential_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {
namespace {

RunResult Verify(RunRecord& state, std::shared_ptr<TerminalWindow> window, TerminalOutput& output,
                 const CliOptions& options, const RunSettings& settings) {
  output.Note(settings.Open.unbuffered
                  ? "cycle: verifying the check file without the system cache"
                  : "cycle: verifying the check file through the system cache");
  return RunTest(state, std::move(window), output, settings, VerifyWorker,
                 options.seconds.value_or(0));
}

}  // namespace

RunResult RunCycle(RunRecord& state, std::shared_ptr<TerminalWindow> window,
                   TerminalOutput& output, const CliOptions& options, const RunSettings& settings) {
  // The options refuse a size of 0, so the cycle starts with the verify or the write.
  if (FirstCycleStep(settings.Cycle.SizeLimit, win::FileExists(CheckFileName)) == CycleStep::Verify) {
    return Verify(state, std::move(window), output, options, settings);
  }

  output.Note("cycle: no check file here, writing one");
  RunResult write =
      RunTest(state, window, output, settings, SequentialWriteWorker, options.seconds.value_or(0));
  if (!write.started || write.stopped) return write;
  if (NextCycleStep(settings.Cycle.SizeLimit, state.RunState.load(), state.TotalBytes.load()) !=
      CycleStep::VerifyUnbuffered) {
    output.Note("cycle: the write wrote no block; no verify and no restart follow");
    return write;
  }
  RunSettings unbuffered = settings;
  unbuffered.Open.unbuffered = true;
  RunResult verify = Verify(state, std::move(window), output, options, unbuffered);
  PutWriteBefore(verify, write);
  return verify;
}

}  // namespace disktest::cli
