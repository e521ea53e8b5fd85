/*
 * Fills a program's settings with the cycle and picks each next test from the step functions.
 * Begin starts the first test, Advance the unbuffered verify, and RunEnded takes the restart step
 * when a run finishes.
 */
#include "core/cycle_plan.h"

#include <utility>

#include "core/restart_step.h"

namespace disktest {

RunSettings CyclePlan::Planned(RunSettings settings) const {
  settings.Cycle = cycle_;
  // RunEnded is static and gets all it needs from the run, so no pointer to the plan is stored.
  settings.Ended = &CyclePlan::RunEnded;
  return settings;
}

CycleStep CyclePlan::Begin(CycleProgram& program, bool checkFileExists) const {
  const CycleStep step = FirstCycleStep(cycle_.SizeLimit, checkFileExists);
  if (step == CycleStep::Write || step == CycleStep::Verify) {
    program.Start(step, Planned(program.Settings()));
  }
  return step;
}

CycleStep CyclePlan::Advance(CycleProgram& program, const RunRecord& state) const {
  const CycleStep step =
      NextCycleStep(cycle_.SizeLimit, state.RunState.load(), state.TotalBytes.load());
  if (step != CycleStep::VerifyUnbuffered) return step;
  program.ShowUnbuffered();
  RunSettings settings = Planned(program.Settings());
  settings.Open.unbuffered = true;
  program.Start(step, std::move(settings));
  return step;
}

void CyclePlan::RunEnded(RunContext& run, RunStateCode code) {
  // The run's own end, not RunState, which a newer test may already hold.
  if (NextCycleStep(run.SizeLimit(), code, run.BytesMoved()) == CycleStep::RestartStep &&
      RestartStepFollows(run.Cycle(), run.Outcome()) &&
      !RestartIfSoleInstance(run.Host(), run.Events(), run.Restart())) {
    run.Outcome().restartFailed = true;
  }
}

}  // namespace disktest
