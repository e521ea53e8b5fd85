// What the terminal showed of a run, gathered for its report: the one place that reads the
// terminal's texts, lines and boxes and the record's state for it.
#pragma once

#include "cli/terminal_output.h"
#include "cli/terminal_events.h"
#include "core/run_record.h"
#include "core/run_report.h"

namespace disktest::cli {

// Total_Size's and Speed's texts, the lines and boxes kept and counted, and the record's
// RunState and TotalBytes, as they are now.
ShownTexts ShownTextsOf(const RunRecord& state, const TerminalEvents& events,
                        const TerminalOutput& output);

}  // namespace disktest::cli
