// The table of many runs, one line each, as a fleet's results are read at a glance: what each
// run is called, its test and exit status, its verdict in words and its figures in bytes. Plain
// text in aligned columns; no Qt.
#pragma once

#include <string>
#include <vector>

#include "report/run_summary.h"

namespace disktest::report {

// The run's verdict in a few words: "no damage", "damaged: lost ...", "fake: holds ...",
// "failed", "ended by a signal", "ran" for a test that checks nothing; for a probe, "holds
// what it announces", "damaged" or "fake: holds ...".
std::string RunVerdict(const RunSummary& run);

// A heading line and a line per run, in the order given; a run without a label is called by
// its command alone. Characters that would break a line or a column become "?".
std::string RunTable(const std::vector<RunSummary>& runs);

}  // namespace disktest::report
