// disktest-cli check: what most people want of a medium in one command, the write test and
// then the verify test of the check file read from the medium, not from the page cache.
#pragma once

#include <memory>

#include "cli/cli_options.h"
#include "cli/terminal_output.h"
#include "cli/terminal_events.h"
#include "cli/run_driver.h"
#include "core/run_record.h"
#include "core/run_settings.h"

namespace disktest::cli {

// Writes the check file (up to cycle's size when it is not 0), then, when the write ended by
// itself with a block written, verifies it unbuffered, or where the medium refuses that,
// through the cache after its pages were dropped; the verify is attended (no box per damaged
// block, no restart step). A Stop ends it where it stands. The result is the verify's, with
// the write's part before it.
RunReport RunCheck(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                   TerminalOutput& output, const CliOptions& options, const RunSettings& settings);

}  // namespace disktest::cli
