// disktest-cli with several targets (-C or --target given more than once, or --json-dir or
// --report-dir): one test per target side by side, the live table, the worst exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/command_table.h"
#include "cli/target_runs.h"

namespace disktest::cli {

// Whether options ask for the targets side by side.
bool SideBySide(const CliOptions& options);

// What is wrong with options for the targets side by side, if anything.
std::optional<std::string> SeveralTargetsProblem(const CliOptions& options);

// The targets of options in the order given: for write, verify and check every -C (a folder)
// and every --target (a device); for the others every --target, in the one -C.
std::vector<Target> TargetsOf(const CliOptions& options);

// Runs command on every target of options side by side; the worst exit status.
int RunSeveralTargets(const CommandEntry& command, const CliOptions& options);

}  // namespace disktest::cli
