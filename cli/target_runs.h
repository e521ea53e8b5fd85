// Several targets tested side by side in one process, each with its own settings copy, record,
// report, verdict, JSON, picture and exit status; and the one run of a command that the program
// makes for a single target as well.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_options.h"
#include "cli/command_table.h"
#include "cli/live_table.h"
#include "workers/probe.h"
#include "cli/terminal_events.h"
#include "cli/terminal_output.h"
#include "core/restart_step.h"
#include "core/run_record.h"
#include "core/run_report.h"
#include "platform/host.h"
#include "platform/host/file_replacement.h"
#include "platform/host/held_folder.h"

namespace disktest::cli {

// One target: a folder whose check file is tested (-C DIR), or a device (--target).
struct Target {
  std::string name;  // as given
  bool folder = false;
};

// A summary file as the tool writes each: indented, through its safe file replacement.
std::optional<linux_host::FileReplacementFailure> ReplaceWithJson(const std::filesystem::path& path,
                                                                  const nlohmann::json& json);

// options for target alone: the folder its check file is in, or the device the test runs on;
// without --metrics, which the program writes once for every target.
CliOptions NarrowedTo(const CliOptions& options, const Target& target);

// How a target's test ended. A probe's report holds only the command; its findings are in probe.
struct TargetOutcome {
  RunReport report;
  int exitStatus = 0;
  // A probe's findings, where it got as far as a report.
  std::optional<ProbeReport> probe = std::nullopt;
};

// What a run has of its own beside its options.
struct RunPlace {
  std::string checkFolder;     // the folder of the check file; "" for the current one
  std::uint32_t seed = 0;      // of the random read's sequence
  std::int32_t queueDepth = 0; // blocks in flight; 0: as the options say
};

// A command's test as the program runs it: in its cycle's plan with the restart step, with the
// settings of options in place; then the report's command and settings as given, and the
// verdict's lines and figures on output. The exit status does not yet count the summary or
// picture.
TargetOutcome RunCommandOnce(const CommandEntry& command, const CliOptions& options,
                             RunRecord& state, std::shared_ptr<TerminalEvents> events,
                             TerminalOutput& output, std::shared_ptr<platform::Host> host,
                             const RestartPolicy& restart, const RunPlace& place);

// Blocks in flight together for all the targets side by side of a write, verify or check not
// told a --queue-depth: each target's default depth shrinks to its share, so 64 targets hold
// at most this, and never more than one target alone would.
inline constexpr std::int64_t SideBySideInFlightBytes = std::int64_t{256} << 20;

// The queue depth of one of targets side by side with options, blockSize bytes a block; 0 where
// the test's own default stands.
std::int32_t SideBySideQueueDepth(const CliOptions& options, std::size_t targets,
                                  std::int32_t blockSize);

// The worst of the targets' exit statuses: a signal's (128 + n) over bad usage (2) over a
// failure or damage (1) over 0.
int WorstExitStatus(const std::vector<TargetOutcome>& outcomes);

class TargetRuns {
 public:
  // command and options as parsed (every target's options are a copy, narrowed to it); host:
  // the machine; restart: the process's one instance's policy; rows go into table.
  TargetRuns(const CommandEntry& command, const CliOptions& options,
             std::shared_ptr<platform::Host> host, RestartPolicy restart,
             std::shared_ptr<LiveTable> table);
  TargetRuns(const TargetRuns&) = delete;
  TargetRuns& operator=(const TargetRuns&) = delete;

  // Runs every target on a thread of its own, each queue's depth its share
  // (SideBySideQueueDepth); returns once all have ended, in the order given.
  std::vector<TargetOutcome> RunSideBySide(const std::vector<Target>& targets);
  // The program's end: returns when no worker of a run is left behind, else ends the process at
  // once with status, nothing a worker may touch destroyed.
  void EndProgram(int status);

 private:
  // Tests target on the calling thread: its row in the table, the lines prefixed by the target,
  // at the end its JSON into options.jsonDir and its picture into options.reportDir (named after
  // the target, unique among this object's targets) and its verdict in its row. An ending signal
  // stops it. Safe from several threads at once; each must hold the ending signals back
  // (EndingSignalsHeldBack) so that they reach the main thread. While a probe runs, the main
  // thread holds them back too: a second Ctrl-C must not end the process before its blocks are
  // back.
  TargetOutcome RunInRow(const Target& target, std::size_t row);
  TargetOutcome RunProbeInRow(const Target& target, std::size_t row, const std::string& fileName);

  const CommandEntry& command_;
  CliOptions options_;
  std::shared_ptr<platform::Host> host_;
  RestartPolicy restart_;
  std::shared_ptr<LiveTable> table_;
  std::mutex mutex_;
  std::set<std::string> fileNames_;
  std::list<RunRecord> records_;
  std::list<linux_host::HeldFolder> leftBehindFolders_;
  std::uint32_t seed_;
  std::size_t atOnce_ = 1;
};

}  // namespace disktest::cli
