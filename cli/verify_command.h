// disktest-cli verify: the verify of the check file or of a --target device; with --read-write,
// the check that saves each stretch of the device, writes the pattern, reads it back and puts
// the stretch back (workers/read_write_worker.h); with --bad-blocks, the list of the damaged
// blocks it found.
#pragma once

#include <memory>

#include "cli/cli_options.h"
#include "cli/terminal_events.h"
#include "cli/terminal_output.h"
#include "cli/witness_records.h"
#include "core/run_record.h"
#include "core/run_report.h"
#include "core/run_settings.h"

namespace disktest::cli {

// The undo file's default name for the check of target, in the current folder.
std::string ReadWriteUndoFile(const std::string& target);

// The verify of the check file with what it found split at journal's last acknowledgment (the
// report's durability). journal must be the witness of the run that wrote the check file.
RunReport RunVerifyAgainst(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                           TerminalOutput& output, const RunSettings& settings,
                           const WitnessJournal& journal, unsigned stopAfterSeconds);

RunReport RunVerify(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                    TerminalOutput& output, const CliOptions& options, const RunSettings& settings);

}  // namespace disktest::cli
