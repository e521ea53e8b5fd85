/*
 * Decides the steps of the unattended cycle from plain values, starting nothing itself. A size
 * limit of zero turns the cycle off; otherwise a write leads to an unbuffered verify and a verify
 * to the restart step.
 */
#include "core/unattended_cycle.h"

#include "core/run_record.h"

namespace disktest {

RestartPolicy CycleSettings::RestartInForce() const {
  // Copies of the settings share this flag, so a withdrawal reaches tests already prepared.
  if (RestartWithdrawn && RestartWithdrawn->load()) return {false, {}};
  return Restart;
}

CycleStep FirstCycleStep(std::int64_t sizeLimit, bool checkFileExists) {
  if (sizeLimit == 0) return CycleStep::None;
  return checkFileExists ? CycleStep::Verify : CycleStep::Write;
}

bool VerifyCheckedTheFile(const RunOutcome& outcome) {
  // Failed reads and damage do not matter here: a verify that found them still counts as having
  // checked the file.
  return !outcome.openFailed && !outcome.measureFailed;
}

bool RestartStepFollows(const CycleSettings& cycle, const RunOutcome& outcome) {
  return cycle.RestartWhenNothingChecked || VerifyCheckedTheFile(outcome);
}

CycleStep NextCycleStep(std::int64_t sizeLimit, std::int32_t endCode, std::int64_t totalBytes) {
  if (sizeLimit == 0) return CycleStep::None;
  switch (endCode) {
    case WriteDone:
      // Nothing was written, so there is nothing to verify and no reason to restart.
      return totalBytes == 0 ? CycleStep::Stop : CycleStep::VerifyUnbuffered;
    case VerifyDone:
      return CycleStep::RestartStep;
    default:
      return CycleStep::None;
  }
}

}  // namespace disktest
