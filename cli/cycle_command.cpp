/*
 * Runs the unattended cycle on the terminal as a plan that calls back into a program object.
 * CyclePlan picks the step, TerminalCycle::Start runs that test and keeps its report in write or
 * verify, and RunCycle learns which way the plan went from which of the two is filled. The same
 * state goes to the tests and then to the plan, which decides from it whether a verify follows the
 * write.
 */
#include "cli/cycle_command.h"

#include <optional>
#include <utility>

#include "cli/power_cut_cycle.h"
#include "core/cycle_plan.h"
#include "platform/current_folder.h"
#include "workers/block_pattern.h"
#include "workers/sequential_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {
namespace {

// The cycle's tests on the terminal, each run to its end before the plan goes on.
class TerminalCycle : public CycleProgram {
 public:
  // Only events is owned. The other arguments are kept as references and must outlive this object,
  // as they do for the local one in RunCycle.
  TerminalCycle(RunRecord& state, std::shared_ptr<TerminalEvents> events, TerminalOutput& output,
                const CliOptions& options, const RunSettings& settings)
      : state_(state), events_(std::move(events)), output_(output), options_(options),
        settings_(settings) {}

  RunSettings Settings() override { return settings_; }

  void Start(CycleStep step, RunSettings settings) override {
    const unsigned stopAfter = options_.seconds.value_or(0);
    if (step == CycleStep::Write) {
      output_.Note("cycle: no check file here, writing one");
      write = RunTest(state_, events_, output_, settings, SequentialWriteWorker, stopAfter);
      return;
    }
    output_.Note(settings.Open.unbuffered
                     ? "cycle: verifying the check file without the system cache"
                     : "cycle: verifying the check file through the system cache");
    verify = RunTest(state_, events_, output_, settings, VerifyWorker, stopAfter);
  }

  // The terminal shows no check box.
  void ShowUnbuffered() override {}

  std::optional<RunReport> write;
  std::optional<RunReport> verify;

 private:
  RunRecord& state_;
  std::shared_ptr<TerminalEvents> events_;
  TerminalOutput& output_;
  const CliOptions& options_;
  const RunSettings& settings_;
};

}  // namespace

RunReport RunCycle(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                   TerminalOutput& output, const CliOptions& options, const RunSettings& settings) {
  // Decided before TerminalCycle is built, because either path moves events away.
  if (options.powerCut) {
    return RunPowerCutCycle(state, std::move(events), output, options, settings);
  }
  TerminalCycle program(state, std::move(events), output, options, settings);
  const CyclePlan plan(settings.Cycle);
  // The options refuse a size of 0, so the cycle starts with the verify or the write.
  plan.Begin(program, platform::FileExists(CheckFileName));
  // A verify this early means that a check file was found, so its report is the whole cycle's.
  if (program.verify) return *program.verify;
  if (!program.write) return {};
  RunReport write = *std::move(program.write);
  // A write that never started or was stopped ends the cycle here, before the plan can start a
  // verify.
  if (!write.started || write.stopped) return write;
  if (plan.Advance(program, state) != CycleStep::VerifyUnbuffered) {
    output.Note("cycle: the write wrote no block; no verify and no restart follow");
    return write;
  }
  // Advance has run the verify through Start by the time it returns VerifyUnbuffered, so the
  // optional is filled.
  RunReport verify = *std::move(program.verify);
  PutWriteBefore(verify, write);
  return verify;
}

}  // namespace disktest::cli
