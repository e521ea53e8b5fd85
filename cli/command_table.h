// The commands of disktest-cli: most run one worker, the others run a procedure of their own.
#pragma once

#include <memory>
#include <string_view>

#include "cli/cli_options.h"
#include "cli/terminal_output.h"
#include "cli/terminal_window.h"
#include "cli/test_runner.h"
#include "core/test_control.h"

namespace disktest::cli {

// A command that is more than one worker's test, such as the unattended cycle.
using CommandProcedure = RunResult (*)(TestState& state, std::shared_ptr<TerminalWindow> window,
                                       TerminalOutput& output, const CliOptions& options);

struct CommandEntry {
  std::string_view name;
  Worker worker = nullptr;
  CommandProcedure procedure = nullptr;  // runs instead of the worker when set
};

// The entry for name, or null.
const CommandEntry* FindCommand(std::string_view name);

}  // namespace disktest::cli
