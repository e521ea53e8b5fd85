/*
 * Runs a verify in one of three ways: plain, split by a witness journal, or as a read-write check
 * that keeps an undo file. Each way ends in RunTest with its worker and settings, unless a
 * standing undo file or an unusable witness ends it first with a default report. A witness takes
 * precedence when read-write is set as well. The list of bad blocks comes last and depends only on
 * the report holding damage, whichever way was taken.
 */
#include "cli/verify_command.h"

#include <filesystem>

#include "cli/run_driver.h"
#include "cli/undo_file_name.h"
#include "cli/undo_file_stretches.h"
#include "cli/verify_bad_blocks.h"
#include "cli/witness_choice.h"
#include "platform/current_folder.h"
#include "workers/read_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {
namespace {

// The stretch saved last is in the undo file until the check is over; the file goes once every
// stretch is back, and stays (with the way to put it back said) when one may not be.
RunReport RunReadWrite(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                       TerminalOutput& output, const CliOptions& options,
                       RunSettings settings) {
  const std::string undoPath = options.undo.value_or(ReadWriteUndoFile(options.target));
  // This has to come before the run: the first stretch kept starts a new file under this name,
  // which would take the place of the blocks still waiting there.
  if (platform::FileExists(undoPath)) {
    output.Note(UndoFileAlreadyThere(undoPath));
    return {};
  }
  // settings is this function's own copy, so the undo file stays out of the caller's settings. The
  // target goes in under its lasting name, so that a restore started in another folder still opens
  // it.
  settings.Undo =
      std::make_shared<UndoFileStretches>(undoPath, LastingName(settings.TargetPath));
  output.Note("disktest-cli: every stretch the check overwrites is saved first in " + undoPath +
              "; after an interruption, disktest-cli probe --restore " + undoPath +
              " puts it back");
  RunReport report = RunTest(state, std::move(events), output, settings, ReadWriteWorker,
                             options.seconds.value_or(0));
  // This return has to stay ahead of the removal below, since the undo file may hold the only copy
  // of what the device had.
  if (report.leftBehind || report.outcome.notPutBackAt) {
    output.Note("disktest-cli: the device may not be as it was: put it back with disktest-cli "
                "probe --restore " + undoPath);
    return report;
  }
  std::error_code removed;
  // Removing a file that is not there sets no error, so a run that ended before it saved a stretch
  // gets no note here.
  std::filesystem::remove(undoPath, removed);
  if (removed) {
    output.Note("disktest-cli: every stretch is back, but the undo file " + undoPath +
                " could not be removed: " + removed.message());
  }
  return report;
}

// The witness is read and matched to the check file's run before anything is read: a journal
// of another run would split the damage at a place that means nothing.
RunReport RunWitnessedVerify(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                             TerminalOutput& output, const CliOptions& options,
                             const RunSettings& settings) {
  const auto read = ReadWitness(*options.witness, options.token, settings);
  if (const auto* problem = std::get_if<std::string>(&read)) {
    output.Note("disktest-cli: " + *problem + "; nothing was verified");
    return {};
  }
  return RunVerifyAgainst(state, std::move(events), output, settings,
                          std::get<WitnessJournal>(read),
                          options.seconds.value_or(0));
}

}  // namespace

RunReport RunVerifyAgainst(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                           TerminalOutput& output, const RunSettings& settings,
                           const WitnessJournal& journal, unsigned stopAfterSeconds) {
  if (journal.tornLast) {
    output.Note("disktest-cli: the witness journal's last record was torn and is left out");
  }
  RunSettings split = settings;
  split.AcknowledgedBytes = journal.acknowledgedBytes;
  RunReport report =
      RunTest(state, std::move(events), output, split, VerifyWorker, stopAfterSeconds);
  // The size is cut down to whole blocks: with blocks of 4096 bytes, a size of 10000 counts as
  // 10000 / 4096 * 4096 = 8192. Without a damage report or a size, durability is left as RunTest
  // returned it.
  if (report.outcome.damage && report.totalSize) {
    const std::int64_t block = report.outcome.damage->BlockSize();
    report.durability = DurabilityOf(*report.outcome.damage, *report.totalSize / block * block);
  }
  return report;
}

std::string ReadWriteUndoFile(const std::string& target) {
  return UndoFileName("verify-undo-", target);
}

RunReport RunVerify(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                    TerminalOutput& output, const CliOptions& options, const RunSettings& settings) {
  // Only the chosen branch is evaluated, so events is moved from once.
  RunReport report =
      options.witness    ? RunWitnessedVerify(state, std::move(events), output, options, settings)
      : options.readWrite ? RunReadWrite(state, std::move(events), output, options, settings)
                          : RunTest(state, std::move(events), output, settings, VerifyWorker,
                                    options.seconds.value_or(0));
  if (options.badBlocks && report.outcome.damage) {
    report.badBlocksNotWritten = !WriteDamagedBlockList(*options.badBlocks, *report.outcome.damage,
                                                       options.badBlockSize, output);
  }
  return report;
}

}  // namespace disktest::cli
