// disktest-cli's JSON summary: what the run reported and measured, as numbers for scripts.
#pragma once

#include <nlohmann/json.hpp>

#include "core/damage_report.h"
#include "core/run_report.h"
#include "report/run_figures.h"

namespace disktest::cli {

// The slowest and fastest second and the slowest stretch of the run's per-second series.
report::RunFigures FiguresOf(const RunReport& run);

// A verify's findings: bytes by class, the extents and the capacity verdict (null when the
// extents show no fake capacity), in whole blocks; beside them "exact", the same to the word
// (to the sector where a read failed), with the changed words and bits; whether the verify may
// have read the cache instead of the medium, and whether zeros could be told from the data.
nlohmann::json DamageJson(const DamageReport& report);

// The summary of one command: today's keys (the texts and lines as shown), the program's
// version, sizes, speed and time as numbers, the seconds and intervals of the run and, after
// a verify, "damage". Reads nothing but run.
nlohmann::json JsonSummary(const RunReport& run, int exitStatus);

}  // namespace disktest::cli
