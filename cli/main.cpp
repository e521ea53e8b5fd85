// disktest-cli: the disktest tests without a window.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

#include "cli/cli_options.h"
#include "cli/command_table.h"
#include "cli/ending_signals.h"
#include "cli/json_summary.h"
#include "cli/program_instance.h"
#include "cli/report_command.h"
#include "cli/run_driver.h"
#include "cli/several_targets.h"
#include "cli/shown_texts.h"
#include "cli/target_runs.h"
#include "cli/terminal_events.h"
#include "core/settings_texts.h"
#include "platform/host/machine_host.h"
#include "platform/host/standard_descriptors.h"

using namespace disktest::cli;

namespace {

// Said beside the boxes, which stay as they are.
void IncrementWarning(const CliOptions& options) {
  if (disktest::MovesAlongTheFile(options.command) &&
      disktest::ValueIncrementOf(options.increment) == 0) {
    std::cerr << "disktest-cli: warning: an increment of 0 (mod 2^32) writes only zeros: a "
                 "medium that gives zeros back passes the verify\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!linux_host::OpenNullOntoClosedStandardDescriptors()) return 1;
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (!parsed.options) return parsed.exitStatus;
  const CliOptions& options = *parsed.options;
  const CommandEntry* const found = FindCommand(options.command);
  if (found == nullptr) {
    std::cerr << "disktest-cli: " << options.command << " is not a command\n";
    return 2;
  }
  const CommandEntry& command = *found;
  if (SideBySide(options)) {
    IncrementWarning(options);
    return RunSeveralTargets(command, options);
  }
  if (command.runsInDirectory && options.directory && ::chdir(options.directory->c_str()) != 0) {
    std::cerr << "disktest-cli: cannot run in " << *options.directory << ": "
              << std::strerror(errno) << "\n";
    return 2;
  }
  if (command.standalone != nullptr) return command.standalone(options);

  IncrementWarning(options);
  auto output = std::make_shared<TerminalOutput>(options.json);
  auto events = std::make_shared<TerminalEvents>(output);
  // The program's tests; their workers are joined when it goes.
  disktest::RunRecord state;
  InstallEndingSignalHandlers();
  const std::shared_ptr<platform::Host> host = platform::MachineHost();
  const ProgramInstance instance(options, output, *host);
  if (const std::string problem = instance.CountProblem(); !problem.empty()) {
    std::cerr << "disktest-cli: " << problem << "\n";
    return 1;
  }
  // As the window seeds its own at its creation: from the calendar time.
  TargetOutcome run =
      RunCommandOnce(command, options, state, events, *output, host, instance.Restart(),
                     {"", static_cast<std::uint32_t>(std::time(nullptr))});
  disktest::RunReport& report = run.report;
  const int exitStatus = run.exitStatus;
  bool summaryWritten = true;
  bool pictureWritten = true;
  if (options.json || options.report) {
    report.shown = ShownTextsOf(state, *events, *output);
    if (options.json) {
      const nlohmann::json summary = JsonSummary(report, exitStatus);
      // Texts given on the command line need not be UTF-8; JSON must be.
      summaryWritten = static_cast<bool>(
          std::cout << summary.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                    << std::endl);
    }
    pictureWritten = WriteRunPicture(report, options, std::cerr);
  }
  if (!summaryWritten) std::cerr << "disktest-cli: the JSON summary could not be written\n";
  // A summary or picture asked for and not made is a failed command, whatever the test found;
  // a signal's own status stands.
  const int status = (summaryWritten && pictureWritten) || report.signal != 0 ? exitStatus : 1;
  if (report.leftBehind) {
    // The worker still holds the run and may wake at any moment: nothing it may touch is
    // destroyed, and the kernel ends its read with the process.
    std::cout.flush();
    state.Threads.EndProgram(status);
  }
  return status;
}
