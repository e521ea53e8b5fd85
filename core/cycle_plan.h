// The unattended cycle as one plan for both programs: it starts the cycle's tests through the
// program that runs it, hears each run's end and takes the restart step after a verify.
#pragma once

#include "core/run.h"
#include "core/run_record.h"
#include "core/run_settings.h"
#include "core/unattended_cycle.h"

namespace disktest {

// What the plan asks of the program that runs the cycle.
class CycleProgram {
 public:
  virtual ~CycleProgram() = default;

  // The settings a test would start with now, as the program holds them.
  virtual RunSettings Settings() = 0;
  // Starts the test of step (Write, Verify or VerifyUnbuffered) with settings.
  virtual void Start(CycleStep step, RunSettings settings) = 0;
  // Shows the operator that the verify now reads without the cache, where the program shows it.
  virtual void ShowUnbuffered() = 0;
};

class CyclePlan {
 public:
  // The program's cycle, which outlives the plan; its size may be settled after the plan is
  // made, before Begin.
  explicit CyclePlan(const CycleSettings& cycle) : cycle_(cycle) {}

  // settings in the plan's cycle: its size and restart policy, and the plan hears the run's end.
  RunSettings Planned(RunSettings settings) const;

  // Starts the cycle's first test through program: the verify through the cache of a check file
  // left from before the last restart, else the write. None in attended mode, starting nothing.
  CycleStep Begin(CycleProgram& program, bool checkFileExists) const;

  // Moves the cycle on from what state holds: after a write that moved bytes, shows the
  // unbuffered setting and starts the verify with it. Returns what the decisions gave; only
  // VerifyUnbuffered starts anything (the restart step is taken at the verify's own end).
  CycleStep Advance(CycleProgram& program, const RunRecord& state) const;

  // Heard on a planned run's worker thread once it has finished with code, before any box of
  // its end: after an unattended verify, the restart step, which tells its boxes through the
  // run's events. A restart step that showed a box is noted in the run's outcome.
  static void RunEnded(RunContext& run, RunStateCode code);

 private:
  const CycleSettings& cycle_;
};

}  // namespace disktest
