// The unattended cycle's decisions, in one place for the cycle's plan (core/cycle_plan.h) of
// both programs: which test starts the cycle, and what follows when a test has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/restart_step.h"
#include "core/run_outcome.h"

namespace disktest {

// What a program hands every test it prepares: the command line's size (nonzero is unattended
// mode) and how the restart step at the end of an unattended verify acts.
struct CycleSettings {
  std::int64_t SizeLimit = 0;
  RestartPolicy Restart;
  // Once it holds true (the program that started the test is ending), the restart step
  // neither tells nor requests anything.
  std::shared_ptr<const std::atomic<bool>> RestartWithdrawn;
  // Whether a verify that could not open or measure the check file still ends with the restart
  // step, as the window's does. disktest-cli's does not: as a boot unit it would restart for
  // ever without testing anything.
  bool RestartWhenNothingChecked = true;

  // Restart, or nothing told and nothing requested once it is withdrawn.
  RestartPolicy RestartInForce() const;
};

enum class CycleStep {
  None,              // attended mode, or nothing for the cycle to do yet
  Write,             // the write test
  Verify,            // the verify test, with the check boxes as they stand
  VerifyUnbuffered,  // the verify test unbuffered, NO_BUFFERING shown ticked
  Stop,              // the cycle ends here: the write wrote no block
  RestartStep,       // RestartIfSoleInstance, before the verify's end box
};

// The cycle's first test when a program starts: a check file left from before the last
// restart is verified through the cache; without one the write comes first.
CycleStep FirstCycleStep(std::int64_t sizeLimit, bool checkFileExists);

// Whether a verify that reported outcome opened and measured the check file.
bool VerifyCheckedTheFile(const RunOutcome& outcome);

// Whether the restart step follows an unattended verify that reported outcome: always, unless
// it checked nothing and cycle wants no restart then.
bool RestartStepFollows(const CycleSettings& cycle, const RunOutcome& outcome);

// What follows once RunState holds endCode with totalBytes moved: after a write, its verify
// without the cache, or the end of the cycle when the write moved no bytes; after a verify,
// the restart step. A test that still runs, was stopped or is another test gives None.
CycleStep NextCycleStep(std::int64_t sizeLimit, std::int32_t endCode, std::int64_t totalBytes);

}  // namespace disktest
