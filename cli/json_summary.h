// disktest-cli's JSON summary: what the run reported and measured, as numbers for scripts.
#pragma once

#include <nlohmann/json.hpp>

#include "cli/cli_options.h"
#include "cli/terminal_output.h"
#include "cli/terminal_window.h"
#include "cli/run_driver.h"
#include "core/damage_report.h"
#include "core/run_record.h"
#include "report/run_figures.h"

namespace disktest::cli {

// Whether the command moves along the check file (a write or a verify), so its seconds have
// offsets; random read and replay have only time.
bool MovesAlongTheFile(const std::string& command);

// The slowest and fastest second and the slowest stretch of the run's per-second series.
report::RunFigures FiguresOf(const RunResult& result, bool alongTheFile);

// A verify's findings: bytes by class, the extents and the capacity verdict (null when the
// extents show no fake capacity), in whole blocks; beside them "exact", the same to the word
// (to the sector where a read failed), with the changed words and bits; whether the verify may
// have read the cache instead of the medium, and whether zeros could be told from the data.
nlohmann::json DamageJson(const DamageReport& report);

// The summary of one command: today's keys (the texts and lines as shown), the program's
// version, sizes, speed and time as numbers, the seconds and intervals of the run and, after
// a verify, "damage".
nlohmann::json JsonSummary(const CliOptions& options, const RunRecord& state,
                           const TerminalWindow& window, const TerminalOutput& output,
                           const RunResult& result, int exitStatus);

}  // namespace disktest::cli
