// disktest-cli cycle --power-cut: at each start a verify of the check file left by the last
// boot (against the witness where it holds that run's journal), then writes with flushes, each
// a new run, until the power is cut. It never takes the restart step.
#pragma once

#include <cstdint>
#include <memory>

#include "cli/cli_options.h"
#include "cli/terminal_events.h"
#include "cli/terminal_output.h"
#include "core/run_record.h"
#include "core/run_report.h"
#include "core/run_settings.h"

namespace disktest::cli {

// The flush interval without --flush-every: on a medium of 100 MB/s about two flushes and two
// witness records a second, so a cut finds the last acknowledgment under a second behind,
// at a cost the flush bench measures.
inline constexpr std::int64_t PowerCutFlushEveryDefault = std::int64_t{64} << 20;

// Returns when the cycle ends on its own or by a signal: the report of the run that ended it (a
// verify that failed, a write that failed, wrote no block or was stopped), or an empty report
// where the witness could not be started. Each verify's verdict it goes on after is said on
// output at once; the one that ends the cycle is the caller's to show.
RunReport RunPowerCutCycle(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                           TerminalOutput& output, const CliOptions& options,
                           RunSettings settings);

}  // namespace disktest::cli
