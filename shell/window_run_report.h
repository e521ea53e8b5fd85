// The report of a test the window ran, made as disktest-cli makes its own, so the verdict, the
// JSON summary and the picture print the same for the same run.
#pragma once

#include <string>

#include "core/run.h"
#include "core/run_record.h"
#include "core/run_report.h"
#include "shell/shown_run.h"

namespace disktest::shell {

// The report of run, whose worker has returned: command is write, verify, random or replay;
// settings the boxes' texts it started with; shown what the window showed of it; state the
// window's record. After a verify, the file system's size is measured on the run's host.
RunReport WindowRunReport(const RunContext& run, std::string command, SettingsAsGiven settings,
                          const ShownRun& shown, const RunRecord& state);

}  // namespace disktest::shell
