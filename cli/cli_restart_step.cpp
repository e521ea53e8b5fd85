/*
 * Prepares the cycle's settings before a run so that a shared flag records whether the restart
 * step decided anything, and reads the flag afterwards to explain a restart that was held back.
 */
#include "cli/cli_restart_step.h"

#include "cli/ending_signals.h"

namespace disktest::cli {

CliRestartStep::CliRestartStep(CycleSettings& cycle) {
  cycle.RestartWithdrawn = RestartWithdrawnBySignal();
  cycle.RestartWhenNothingChecked = false;
  // The earlier tell is moved into the new one and still called, after the flag is set. The
  // callback shares ownership of the flag, so it may outlive this object.
  cycle.Restart.tell = [decided = decided_, tell = std::move(cycle.Restart.tell)](
                           RestartDecision decision) {
    decided->store(true);
    if (tell) tell(decision);
  };
}

void CliRestartStep::NoteHeldBack(const CycleSettings& cycle, const RunReport& result,
                                  TerminalOutput& output) const {
  if (cycle.SizeLimit == 0 || decided_->load()) return;
  if (result.signal != 0) {
    output.Note("restart step: " + SignalName(result.signal) + " ended the run; no restart");
  } else if (result.leftBehind) {
    output.Note("restart step: the test did not end; no restart");
  } else if (result.outcome.damage && !VerifyCheckedTheFile(result.outcome)) {
    output.Note("restart step: the check file could not be opened or measured; no restart");
  }
}

}  // namespace disktest::cli
