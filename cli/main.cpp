// disktest-cli: the disktest tests without a window.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli_options.h"
#include "command_line_size.h"
#include "command_table.h"
#include "drives_command.h"
#include "next_random.h"
#include "program_instance.h"
#include "size_text.h"
#include "standard_descriptors.h"
#include "terminal_window.h"
#include "test_runner.h"
#include "win_api.h"

namespace {

using disktest::Control;
using namespace disktest::cli;

std::shared_ptr<TerminalWindow> WindowFor(const CliOptions& options,
                                          std::shared_ptr<TerminalOutput> output) {
  auto window = std::make_shared<TerminalWindow>(std::move(output));
  window->SetComboText(Control::KUB_BuffSize, options.block);
  window->SetComboText(Control::RW_Value_Add, options.increment);
  window->SetComboText(Control::Rand_ReqSize, options.request);
  window->SetComboText(Control::File_cbox, options.target);
  if (options.unbuffered) window->SetChecked(Control::NO_BUFFERING);
  if (options.writeThrough) window->SetChecked(Control::WRITE_THROUGH);
  if (options.randomAccess) window->SetChecked(Control::RANDOM_ACCESS);
  return window;
}

// A reported failure: any box but the end box, or a line the worker added to the list.
bool ReportedFailure(const TerminalOutput& output, std::size_t intervalLines) {
  for (const BoxCount& counted : output.BoxCounts()) {
    if (counted.box.text != "END !") return true;
  }
  return output.Lines().size() > intervalLines;
}

// False when the summary could not be written.
bool PrintJson(const CliOptions& options, const disktest::TestState& state,
               const TerminalWindow& window, const TerminalOutput& output,
               const RunResult& result, int exitStatus) {
  nlohmann::json boxes = nlohmann::json::array();
  for (const ShownBox& box : output.Boxes()) {
    boxes.push_back({{"caption", box.caption}, {"text", box.text}});
  }
  nlohmann::json boxCounts = nlohmann::json::array();
  for (const BoxCount& counted : output.BoxCounts()) {
    boxCounts.push_back(
        {{"caption", counted.box.caption}, {"text", counted.box.text}, {"count", counted.count}});
  }
  std::vector<std::string> reported;
  const std::vector<std::string> lines = output.Lines();
  for (const std::string& line : lines) {
    if (std::find(result.intervalLines.begin(), result.intervalLines.end(), line) ==
        result.intervalLines.end()) {
      reported.push_back(line);
    }
  }
  const nlohmann::json summary = {
      {"command", options.command},
      {"exit_status", exitStatus},
      {"run_state", state.RunState.load()},
      {"total_bytes", state.TotalBytes.load()},
      {"bytes_moved", result.bytesMoved},
      {"total_size", window.Text(Control::Total_Size)},
      {"speed", window.Text(Control::Speed)},
      {"interval_lines", result.intervalLines},
      {"lines", reported},
      {"boxes", boxes},
      {"box_counts", boxCounts},
  };
  return static_cast<bool>(std::cout << summary.dump(2) << std::endl);
}

}  // namespace

int main(int argc, char** argv) {
  if (!win::OpenNullOntoClosedStandardDescriptors()) return 1;
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (!parsed.options) return parsed.exitStatus;
  const CliOptions& options = *parsed.options;
  if (options.directory && ::chdir(options.directory->c_str()) != 0) {
    std::cerr << "disktest-cli: cannot run in " << *options.directory << ": "
              << std::strerror(errno) << "\n";
    return 2;
  }
  if (options.command == "drives") return RunDrivesCommand(std::cout);
  const CommandEntry* command = FindCommand(options.command);
  if (command == nullptr) {
    std::cerr << "disktest-cli: " << options.command << " is not a command\n";
    return 2;
  }

  auto output = std::make_shared<TerminalOutput>(options.json);
  win::InstallMessageBoxPresenter(std::make_shared<TerminalMessageBoxes>(output));
  auto window = WindowFor(options, output);
  disktest::TestState& state = disktest::TheTestState();
  if (options.size) state.SizeLimit = disktest::CommandLineSizeArgument(options.size->c_str());
  InstallInterruptHandler();
  const ProgramInstance instance(options, output);
  // As the window seeds it at its creation: from the calendar time.
  disktest::SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));

  const RunResult result =
      command->procedure != nullptr
          ? command->procedure(state, window, *output, options)
          : RunTest(state, window, *output, command->worker, options.seconds.value_or(0));
  const int exitStatus =
      !result.started || ReportedFailure(*output, result.intervalLines.size()) ? 1 : 0;
  const bool summaryWritten =
      !options.json || PrintJson(options, state, *window, *output, result, exitStatus);
  win::InstallMessageBoxPresenter(nullptr);
  if (!summaryWritten) {
    std::cerr << "disktest-cli: the JSON summary could not be written\n";
    return 1;
  }
  return exitStatus;
}
