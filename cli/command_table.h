// The commands of disktest-cli, each with its help line and what it runs: the options' list of
// commands, the help and the dispatch all come from this one table.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "cli/cli_options.h"
#include "cli/terminal_output.h"
#include "cli/terminal_events.h"
#include "cli/run_driver.h"
#include "core/run_control.h"
#include "core/run_settings.h"

namespace disktest::cli {

// A command that is more than one worker's test, such as the unattended cycle.
using CommandProcedure = RunReport (*)(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                                       TerminalOutput& output, const CliOptions& options,
                                       const RunSettings& settings);
// A command that runs no test; the result is the exit status.
using StandaloneCommand = int (*)(const CliOptions& options);

struct CommandEntry {
  std::string_view name;
  std::string_view help;
  Worker worker = nullptr;                 // runs this worker's test
  CommandProcedure procedure = nullptr;    // runs instead of a worker when set
  StandaloneCommand standalone = nullptr;  // runs instead of any test when set
  bool runsInDirectory = true;             // false: names -C's folder and never runs in it
  bool restartStepCanFollow = false;       // with --size, its test ends in the restart step
};

// Every command, in the order the help lists them.
std::span<const CommandEntry> Commands();

// The entry for name, or null.
const CommandEntry* FindCommand(std::string_view name);

}  // namespace disktest::cli
