// disktest-cli cycle: the unattended cycle as the window program runs it when started with a
// size.
#pragma once

#include <memory>

#include "cli/cli_options.h"
#include "cli/terminal_output.h"
#include "cli/terminal_events.h"
#include "cli/run_driver.h"
#include "core/run_record.h"
#include "core/run_settings.h"

namespace disktest::cli {

// The steps of the cycle's plan, as the window takes them: without a check file the write test,
// then, once it has ended with bytes written, the verify unbuffered; with a check file the
// verify with the check boxes as the options set them. The verify ends with the restart step
// (settings' cycle has a size that is not 0). A Stop ends the cycle where it stands. Says on
// stderr which way it went. With --power-cut, the power-cut cycle instead
// (cli/power_cut_cycle.h), which never restarts.
RunReport RunCycle(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                   TerminalOutput& output, const CliOptions& options, const RunSettings& settings);

}  // namespace disktest::cli
