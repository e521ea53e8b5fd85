#include "cli/power_cut_cycle.h"

#include <optional>
#include <utility>

#include "cli/run_driver.h"
#include "cli/verify_command.h"
#include "cli/witness_choice.h"
#include "core/size_text.h"
#include "platform/current_folder.h"
#include "workers/block_pattern.h"
#include "workers/sequential_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {
namespace {

// The journal of the run that wrote the check file, or none, said on output, when the witness
// holds no such journal.
std::optional<WitnessJournal> JournalOfTheCheckFile(const CliOptions& options,
                                                    const RunSettings& settings,
                                                    TerminalOutput& output) {
  auto read = ReadWitness(*options.witness, options.token, settings);
  if (auto* journal = std::get_if<WitnessJournal>(&read)) return std::move(*journal);
  output.Note("cycle: no witness journal of the check file's run (" +
              std::get<std::string>(read) + "); verifying without it");
  return std::nullopt;
}

// The verify of the check file the last boot left, and whether the cycle goes on after it. With
// the witness's journal only lost acknowledged data (or a failure beside the damage) stops it;
// without one, lost data cannot be told from data in flight at the cut and is only shown.
std::pair<RunReport, bool> VerifyTheLastBootsFile(RunRecord& state,
                                                  std::shared_ptr<TerminalEvents> events,
                                                  TerminalOutput& output,
                                                  const CliOptions& options,
                                                  const RunSettings& settings) {
  const unsigned stopAfter = options.seconds.value_or(0);
  const std::optional<WitnessJournal> journal =
      options.witness ? JournalOfTheCheckFile(options, settings, output) : std::nullopt;
  RunReport report;
  if (journal) {
    output.Note("cycle: verifying the check file against the witness journal " +
                *options.witness);
    report = RunVerifyAgainst(state, std::move(events), output, settings, *journal, stopAfter);
  } else {
    output.Note("cycle: verifying the check file without a witness: data lost to the cut "
                "cannot be told from data in flight, and is not held as a failure");
    report = RunTest(state, std::move(events), output, settings, VerifyWorker, stopAfter);
  }
  const bool failed = journal ? ExitStatusOf(report) != 0
                              : !report.started || report.leftBehind ||
                                    report.outcome.ReportsFailureBesideDamage();
  if (report.stopped) return {std::move(report), false};
  if (failed) {
    output.Note("cycle: the verify failed; the check file and the witness stay as they are for "
                "a look, and no write follows");
    return {std::move(report), false};
  }
  return {std::move(report), true};
}

std::string WriteNote(std::int64_t round, const RunSettings& settings,
                      const std::optional<std::string>& witness) {
  std::string note = "cycle: write " + Grouped(round) +
                     " since this start: the check file as a new run, flushed every " +
                     Grouped(settings.FlushEvery) + " bytes";
  note += witness ? ", each flush recorded in the witness " + *witness : ", with no witness";
  return note + ", until the power is cut";
}

}  // namespace

RunReport RunPowerCutCycle(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                           TerminalOutput& output, const CliOptions& options,
                           RunSettings settings) {
  // The power is cut from outside: nothing here may restart the machine.
  settings.Ended = nullptr;
  settings.Cycle.Restart.requestRestart = false;
  if (!options.flushEvery) settings.FlushEvery = PowerCutFlushEveryDefault;
  if (platform::FileExists(CheckFileName)) {
    auto [verify, goesOn] =
        VerifyTheLastBootsFile(state, events, output, options, settings);
    if (!goesOn) return verify;
    for (const std::string& line : VerdictOf(verify)) output.Note(line);
  }
  const unsigned stopAfter = options.seconds.value_or(0);
  for (std::int64_t round = 1;; ++round) {
    // The new journal replaces the last one before the write empties the check file: a cut in
    // between finds a journal with nothing acknowledged, never an old one claiming a full file.
    RunSettings run = settings;
    if (options.witness) {
      auto started =
          StartWitness(*options.witness, options.token, run,
                       [&output](const std::string& why) { output.Note("cycle: " + why); });
      if (const auto* problem = std::get_if<std::string>(&started)) {
        output.Note("cycle: " + *problem + "; nothing was written");
        return {};
      }
      run.Witness = std::get<std::shared_ptr<WriteWitness>>(std::move(started));
    }
    output.Note(WriteNote(round, run, options.witness));
    RunReport write = RunTest(state, events, output, run, SequentialWriteWorker, stopAfter);
    if (!write.started || write.stopped) return write;
    if (ExitStatusOf(write) != 0) {
      output.Note("cycle: the write failed; the cycle ends here");
      return write;
    }
    if (write.bytesMoved == 0) {
      output.Note("cycle: the write wrote no block; the cycle ends here");
      return write;
    }
  }
}

}  // namespace disktest::cli
