#include "cli/target_runs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <ctime>
#include <optional>
#include <thread>
#include <variant>

#include "cli/cli_restart_step.h"
#include "cli/cli_settings.h"
#include "cli/ending_signals.h"
#include "cli/json_summary.h"
#include "cli/line_stream.h"
#include "cli/live_table.h"
#include "cli/probe_command.h"
#include "cli/report_command.h"
#include "cli/run_driver.h"
#include "cli/run_settings_json.h"
#include "cli/shown_texts.h"
#include "cli/table_events.h"
#include "cli/target_file_name.h"
#include "core/command_line_size.h"
#include "core/cycle_plan.h"
#include "core/queue_depth.h"
#include "core/random_sequence.h"
#include "platform/host/file_replacement.h"
#include "platform/host/held_folder.h"

namespace disktest::cli {
namespace {

// Worse comes first: a signal's status over bad usage over a failure or damage over none.
int Badness(int status) {
  if (status >= 128) return 3;
  if (status == 2) return 2;
  return status == 0 ? 0 : 1;
}

// The summary of a run through the tool's safe file replacement; says why not on output.
bool WriteSummaryFile(const std::filesystem::path& path, const nlohmann::json& summary,
                      TerminalOutput& output) {
  if (const auto failure = ReplaceWithJson(path, summary)) {
    output.Note("disktest-cli: the JSON summary could not be written to " + path.string() + ": " +
                linux_host::DescribeFailure(*failure));
    return false;
  }
  return true;
}

}  // namespace

std::optional<linux_host::FileReplacementFailure> ReplaceWithJson(const std::filesystem::path& path,
                                                                  const nlohmann::json& json) {
  // Texts given on the command line need not be UTF-8; JSON must be.
  return linux_host::ReplaceFile(
      path, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

CliOptions NarrowedTo(const CliOptions& options, const Target& target) {
  CliOptions narrowed = options;
  if (target.folder) {
    narrowed.directory = target.name;
    narrowed.directories = {target.name};
    narrowed.targets.clear();
    narrowed.targetGiven = false;
    narrowed.target = CliOptions{}.target;
  } else {
    narrowed.target = target.name;
    narrowed.targets = {target.name};
    narrowed.targetGiven = true;
  }
  // The metrics of every target go into the one file once all have ended.
  narrowed.metrics.reset();
  return narrowed;
}

TargetOutcome RunCommandOnce(const CommandEntry& command, const CliOptions& options,
                             RunRecord& state, std::shared_ptr<TerminalEvents> events,
                             TerminalOutput& output, std::shared_ptr<platform::Host> host,
                             const RestartPolicy& restart, const RunPlace& place) {
  CycleSettings cycle{0, restart, {}};
  const CliRestartStep restartStep(cycle);
  if (options.size) cycle.SizeLimit = CommandLineSizeArgument(options.size->c_str());
  // Every test of the program runs in its cycle's plan, which takes the restart step.
  const CyclePlan plan(cycle);
  RunSettings settings = plan.Planned(SettingsOf(options));
  settings.Host = std::move(host);
  settings.CheckFolder = place.checkFolder;
  settings.Random = std::make_shared<RandomSequence>(place.seed);
  if (place.queueDepth != 0) settings.QueueDepth = place.queueDepth;

  TargetOutcome outcome;
  RunReport& report = outcome.report;
  report = command.procedure != nullptr
               ? command.procedure(state, events, output, options, settings)
               : RunTest(state, events, output, settings, command.worker,
                         options.seconds.value_or(0));
  report.command = options.command;
  report.settings = SettingsAsGivenOf(options);
  if (command.restartStepCanFollow && !options.powerCut) {
    restartStep.NoteHeldBack(cycle, report, output);
  }
  outcome.exitStatus = ExitStatusOf(report);
  for (const std::string& line : VerdictOf(report)) output.Note(line);
  if (const std::string figures = disktest::report::FiguresText(FiguresOf(report));
      !figures.empty()) {
    output.Note(figures);
  }
  return outcome;
}

std::int32_t SideBySideQueueDepth(const CliOptions& options, std::size_t targets,
                                  std::int32_t blockSize) {
  const bool queued = options.command == "write" || options.command == "verify" ||
                      options.command == "check";
  if (options.queueDepth || !queued || targets == 0 || blockSize <= 0) return 0;
  const std::int64_t share =
      std::min(InFlightBytesMax, SideBySideInFlightBytes / static_cast<std::int64_t>(targets));
  const std::int64_t depth = std::max<std::int64_t>(1, share / blockSize);
  return depth < DefaultQueueDepth ? static_cast<std::int32_t>(depth) : 0;
}

int WorstExitStatus(const std::vector<TargetOutcome>& outcomes) {
  int worst = 0;
  for (const TargetOutcome& outcome : outcomes) {
    if (Badness(outcome.exitStatus) > Badness(worst)) worst = outcome.exitStatus;
  }
  return worst;
}

TargetRuns::TargetRuns(const CommandEntry& command, const CliOptions& options,
                       std::shared_ptr<platform::Host> host, RestartPolicy restart,
                       std::shared_ptr<LiveTable> table)
    : command_(command),
      options_(options),
      host_(std::move(host)),
      restart_(std::move(restart)),
      table_(std::move(table)),
      // As the window seeds its own at its creation: from the calendar time; one each.
      seed_(static_cast<std::uint32_t>(std::time(nullptr))) {}

TargetOutcome TargetRuns::RunProbeInRow(const Target& target, std::size_t row,
                                        const std::string& fileName) {
  CliOptions options = NarrowedTo(options_, target);
  auto output = std::make_shared<TerminalOutput>(target.name, table_);
  options.json = options.jsonDir.has_value();
  if (options.reportDir) {
    options.report = (std::filesystem::path(*options.reportDir) / (fileName + ".svg")).string();
  }
  std::string said;
  std::string summary;
  std::optional<ProbeReport> probe;
  int status = 1;
  {
    LineStream out([&](const std::string& line) {
      if (options.json) {
        summary += line + "\n";
        return;
      }
      if (said.empty()) said = line;
      output->Line(line);
    });
    LineStream err([&](const std::string& line) { output->Note(line); });
    status = RunProbeCommand(options, *host_, out, err, &probe);
  }
  if (options.json && !summary.empty()) {
    const nlohmann::json parsed = nlohmann::json::parse(summary, nullptr, false);
    if (parsed.is_object() && parsed.contains("kind")) said = parsed["kind"].get<std::string>();
    if (!WriteSummaryFile(std::filesystem::path(*options.jsonDir) / (fileName + ".json"), parsed,
                          *output) &&
        status < 128) {
      status = 1;
    }
  }
  TargetOutcome outcome{{}, status, std::move(probe)};
  outcome.report.command = options.command;
  table_->Ended(row, 0, ProbeTableVerdict(said, status), status);
  return outcome;
}

TargetOutcome TargetRuns::RunInRow(const Target& target, std::size_t row) {
  const CliOptions options = NarrowedTo(options_, target);
  const bool probe = options.command == "probe";
  std::string fileName;
  RunRecord* state = nullptr;
  std::uint32_t seed = 0;
  {
    std::lock_guard lock(mutex_);
    fileName = UniqueTargetFileName(target.name, fileNames_);
    // The probe keeps no record of the engine's.
    if (!probe) state = &records_.emplace_back();
    seed = seed_++;
  }
  if (probe) return RunProbeInRow(target, row, fileName);
  const std::int32_t blockSize = SettingsOf(options).BlockSize;
  auto output = std::make_shared<TerminalOutput>(target.name, table_);
  auto events = std::make_shared<TableEvents>(output, table_, row, options.command, blockSize);
  // The folder is held for the run, as the one -C is the current folder: the verify reads the
  // check file the write wrote, whatever becomes of the folder's name between them.
  std::optional<linux_host::HeldFolder> folder;
  if (target.folder) {
    linux_host::FolderOpening opened = linux_host::HeldFolder::Open(target.name);
    if (const int* error = std::get_if<int>(&opened)) {
      output->Note("disktest-cli: cannot run in " + target.name + ": " + std::strerror(*error));
      table_->Ended(row, 0, "failed", 2);
      return {{}, 2};
    }
    folder.emplace(std::get<linux_host::HeldFolder>(std::move(opened)));
  }
  const RunPlace place{folder ? folder->HeldPath() : "", seed,
                       SideBySideQueueDepth(options, atOnce_, blockSize)};
  TargetOutcome outcome =
      RunCommandOnce(command_, options, *state, events, *output, host_, restart_, place);
  RunReport& report = outcome.report;
  bool written = true;
  if (options.jsonDir || options.reportDir) {
    report.shown = ShownTextsOf(*state, *events, *output);
    if (options.jsonDir) {
      written = WriteSummaryFile(std::filesystem::path(*options.jsonDir) / (fileName + ".json"),
                                 JsonSummary(report, outcome.exitStatus), *output);
    }
    if (options.reportDir) {
      CliOptions picture = options;
      picture.report = (std::filesystem::path(*options.reportDir) / (fileName + ".svg")).string();
      std::ostringstream why;
      if (!WriteRunPicture(report, picture, why)) {
        written = false;
        output->Note(why.str().substr(0, why.str().find_last_not_of('\n') + 1));
      }
    }
  }
  if (report.leftBehind && folder) {
    // Its worker may still reach the folder through it.
    std::lock_guard lock(mutex_);
    leftBehindFolders_.push_back(std::move(*folder));
  }
  // A summary or picture asked for and not made is a failed test; a signal's own status stands.
  if (!written && report.signal == 0) outcome.exitStatus = 1;
  table_->Ended(row, report.bytesMoved, TableVerdict(VerdictOf(report), outcome.exitStatus),
                outcome.exitStatus);
  return outcome;
}

std::vector<TargetOutcome> TargetRuns::RunSideBySide(const std::vector<Target>& targets) {
  atOnce_ = std::max<std::size_t>(1, targets.size());
  std::vector<TargetOutcome> outcomes(targets.size());
  std::vector<std::jthread> threads;
  // The rows in the order given, whichever starts first.
  std::vector<std::size_t> rows;
  for (const Target& target : targets) rows.push_back(table_->Add(target.name, options_.command));
  // The threads are born with the signals held back; the main thread, waiting, takes them. A
  // probe waits for them among the pending signals instead, so there they stay held back.
  std::optional<EndingSignalsHeldBack> heldBack(std::in_place);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    threads.emplace_back(
        [this, &outcomes, &targets, &rows, i] { outcomes[i] = RunInRow(targets[i], rows[i]); });
  }
  if (options_.command != "probe") heldBack.reset();
  for (std::jthread& thread : threads) thread.join();
  return outcomes;
}

void TargetRuns::EndProgram(int status) {
  std::lock_guard lock(mutex_);
  for (RunRecord& record : records_) record.Threads.EndProgram(status);
}

}  // namespace disktest::cli
