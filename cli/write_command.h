// disktest-cli write: the sequential write test; with --witness, each flush that returned is
// recorded in a new witness journal before the write goes on.
#pragma once

#include <memory>

#include "cli/cli_options.h"
#include "cli/terminal_events.h"
#include "cli/terminal_output.h"
#include "core/run_record.h"
#include "core/run_report.h"
#include "core/run_settings.h"

namespace disktest::cli {

// A journal that cannot be made is said on output, and nothing is written.
RunReport RunWrite(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                   TerminalOutput& output, const CliOptions& options, const RunSettings& settings);

}  // namespace disktest::cli
