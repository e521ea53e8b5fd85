/*
 * Runs the sequential write test, first starting a witness when the options ask for one. A witness
 * that cannot start ends the command with an empty report before RunTest is reached.
 */
#include "cli/write_command.h"

#include "cli/run_driver.h"
#include "cli/witness_choice.h"
#include "workers/sequential_write_worker.h"

namespace disktest::cli {

RunReport RunWrite(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                   TerminalOutput& output, const CliOptions& options, const RunSettings& settings) {
  // The caller's settings are const, so the witness goes into a copy; without one, the copy runs
  // unchanged.
  RunSettings witnessed = settings;
  if (options.witness) {
    auto started =
        StartWitness(*options.witness, options.token, settings,
                     [&output](const std::string& why) { output.Note("disktest-cli: " + why); });
    if (const auto* problem = std::get_if<std::string>(&started)) {
      output.Note("disktest-cli: " + *problem + "; nothing was written");
      return {};
    }
    witnessed.Witness = std::get<std::shared_ptr<WriteWitness>>(std::move(started));
  }
  return RunTest(state, std::move(events), output, witnessed, SequentialWriteWorker,
                 options.seconds.value_or(0));
}

}  // namespace disktest::cli
