#include "cli/several_targets.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/ending_signals.h"
#include "cli/live_table.h"
#include "cli/metrics_file.h"
#include "cli/program_instance.h"
#include "core/settings_texts.h"
#include "platform/host/machine_host.h"

namespace disktest::cli {
namespace {

bool TakesFolders(const CliOptions& options) {
  return (options.command == "write" || options.command == "verify" ||
          options.command == "check") &&
         !options.readWrite;
}

std::optional<std::string> CommandProblem(const CliOptions& options) {
  constexpr std::string_view sideBySide[] = {"write", "verify", "check", "random", "replay",
                                             "probe"};
  if (std::find(std::begin(sideBySide), std::end(sideBySide), options.command) ==
      std::end(sideBySide)) {
    return options.command + " tests one target at a time";
  }
  const CommandEntry* const command = FindCommand(options.command);
  if (options.size && command != nullptr && command->restartStepCanFollow) {
    return options.command + " --size ends in the restart step, which belongs to one target";
  }
  if (options.command == "check" && options.targetGiven) {
    return "check tests folders (-C); a device is tested by write --target --destructive, then "
           "verify --target";
  }
  if (!TakesFolders(options) && options.directories.size() > 1) {
    return options.command + (options.readWrite ? " --read-write" : "") +
           " tests --target devices: it takes one -C, the folder it runs in";
  }
  return std::nullopt;
}

std::optional<std::string> OutputProblem(const CliOptions& options) {
  if (options.json) {
    return "--json gives one summary on stdout; with several targets --json-dir DIR writes one "
           "per target";
  }
  if (options.report) {
    return "--report draws one run; with several targets --report-dir DIR draws one per target";
  }
  if (options.witness || options.badBlocks || options.undo) {
    return "--witness, --bad-blocks and --undo name one target's file: they take one target";
  }
  return std::nullopt;
}

std::optional<std::string> NamesProblem(const std::vector<Target>& targets) {
  for (auto target = targets.begin(); target != targets.end(); ++target) {
    if (target->name.size() > TargetPathMax) {
      return target->name + " is " + std::to_string(target->name.size()) +
             " characters long: a target takes at most " + std::to_string(TargetPathMax);
    }
    if (std::any_of(targets.begin(), target, [&](const Target& before) {
          return before.name == target->name;
        })) {
      return target->name + " is named twice";
    }
  }
  return std::nullopt;
}

// The folders that must be there before anything starts, as one -C must be.
bool FoldersThere(const CliOptions& options, const std::vector<Target>& targets) {
  const auto there = [](const std::string& folder, const std::string& what) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    std::cerr << "disktest-cli: " << what << folder << ": "
              << (error ? error.message() : std::strerror(ENOTDIR)) << "\n";
    return false;
  };
  for (const Target& target : targets) {
    if (target.folder && !there(target.name, "cannot run in ")) return false;
  }
  if (options.jsonDir && !there(*options.jsonDir, "no --json-dir ")) return false;
  return !options.reportDir || there(*options.reportDir, "no --report-dir ");
}

}  // namespace

bool SideBySide(const CliOptions& options) {
  // The station tests its disks side by side as they come, with --json-dir and --report-dir.
  if (options.command == "station") return false;
  return options.directories.size() > 1 || options.targets.size() > 1 || options.jsonDir ||
         options.reportDir;
}

std::optional<std::string> SeveralTargetsProblem(const CliOptions& options) {
  if (!SideBySide(options)) return std::nullopt;
  if (auto problem = CommandProblem(options)) return problem;
  if (auto problem = OutputProblem(options)) return problem;
  return NamesProblem(TargetsOf(options));
}

std::vector<Target> TargetsOf(const CliOptions& options) {
  std::vector<Target> targets;
  if (TakesFolders(options)) {
    for (const std::string& folder : options.directories) targets.push_back({folder, true});
  }
  for (const std::string& device : options.targets) targets.push_back({device, false});
  if (targets.empty()) {
    targets.push_back(TakesFolders(options) ? Target{".", true} : Target{options.target, false});
  }
  return targets;
}

// One metrics file for every target, written once all have ended; true when written or not
// asked for.
bool WriteMetricsOfTargets(const CliOptions& options, const std::vector<Target>& targets,
                           const std::vector<TargetOutcome>& outcomes) {
  if (!options.metrics) return true;
  std::vector<MetricsTarget> metrics;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const TargetOutcome& outcome = outcomes[i];
    const MetricsResult result =
        outcome.probe ? MetricsResult(std::cref(*outcome.probe))
        : options.command == "probe" ? MetricsResult()
                                     : MetricsResult(std::cref(outcome.report));
    const std::optional<std::string> folder =
        targets[i].folder ? std::optional(std::filesystem::absolute(targets[i].name).string())
                          : std::nullopt;
    metrics.push_back(MetricsTargetOf(NarrowedTo(options, targets[i]), result,
                                      outcome.exitStatus, folder));
  }
  return WriteMetrics(options, metrics, std::cerr);
}

int RunSeveralTargets(const CommandEntry& command, const CliOptions& options) {
  const std::vector<Target> targets = TargetsOf(options);
  if (!FoldersThere(options, targets)) return 2;
  // The devices' tests share the one folder they run in, as a single test does.
  if (!TakesFolders(options) && options.directory && ::chdir(options.directory->c_str()) != 0) {
    std::cerr << "disktest-cli: cannot run in " << *options.directory << ": "
              << std::strerror(errno) << "\n";
    return 2;
  }
  InstallEndingSignalHandlers();
  const std::shared_ptr<platform::Host> host = platform::MachineHost();
  // One instance for the instance count, whatever the number of targets.
  const ProgramInstance instance(options, std::make_shared<TerminalOutput>(false), *host);
  if (const std::string problem = instance.CountProblem(); !problem.empty()) {
    std::cerr << "disktest-cli: " << problem << "\n";
    return 1;
  }
  auto table = std::make_shared<LiveTable>(::isatty(STDERR_FILENO) == 1);
  TargetRuns runs(command, options, host, instance.Restart(), table);
  const std::vector<TargetOutcome> outcomes = runs.RunSideBySide(targets);
  table->Close();
  for (const std::string& line : table->Verdicts()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  int status = WorstExitStatus(outcomes);
  if (!WriteMetricsOfTargets(options, targets, outcomes) && status < 128) {
    status = std::max(status, 1);
  }
  if (std::any_of(outcomes.begin(), outcomes.end(),
                  [](const TargetOutcome& outcome) { return outcome.report.leftBehind; })) {
    runs.EndProgram(status);
  }
  return status;
}

}  // namespace disktest::cli
