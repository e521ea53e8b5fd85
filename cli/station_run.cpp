/*
 * Runs one disk's test on its own thread, started by the constructor, and sends its lines,
 * progress and verdict to a StationView. The thread takes either the probe or the write and its
 * verify; both make their files and then return a verdict. Other threads follow the test through
 * atomics: the phase, the status and the done and left-behind flags. At the end the status is
 * stored first, then done_, and the view is told last.
 */
#include "cli/station_run.h"

#include <ctime>
#include <filesystem>
#include <variant>

#include "cli/cli_settings.h"
#include "cli/ending_signals.h"
#include "cli/json_summary.h"
#include "cli/line_stream.h"
#include "cli/probe_command.h"
#include "cli/probe_json.h"
#include "cli/probe_text.h"
#include "cli/report_command.h"
#include "cli/run_driver.h"
#include "cli/run_settings_json.h"
#include "cli/shown_texts.h"
#include "cli/station_files.h"
#include "cli/target_runs.h"
#include "cli/terminal_events.h"
#include "cli/terminal_output.h"
#include "cli/undo_file_name.h"
#include "platform/current_folder.h"
#include "platform/host/file_replacement.h"
#include "workers/sequential_write_worker.h"
#include "workers/verify_worker.h"

namespace disktest::cli {
namespace {

// Indexed by Phase, so the names must keep the enum's order. phase_ starts at 0, Probing, so a
// check shows no progress until its write begins.
constexpr const char* phaseNames[] = {"probe", "write", "verify"};
enum Phase { Probing, Writing, Verifying };
constexpr std::string_view ownPrefix = "disktest-cli: ";

// Cut only at the start of a line: "disktest-cli: cannot open" becomes "cannot open", and other
// lines pass unchanged.
std::string WithoutOwnPrefix(const std::string& line) {
  return line.starts_with(ownPrefix) ? line.substr(ownPrefix.size()) : line;
}

// The JSON at path, through the tool's own file writing; false, said, when it was not written.
bool WriteJson(const std::string& path, const nlohmann::json& json, std::ostream& err) {
  if (const auto failure = ReplaceWithJson(path, json)) {
    err << "cannot write " << path << ": " << linux_host::DescribeFailure(*failure) << "\n";
    return false;
  }
  return true;
}

// The options as the one-disk command would take them for the disk at path.
CliOptions OptionsFor(const CliOptions& station, const std::string& command,
                      const std::string& path, const std::optional<std::string>& picture) {
  CliOptions options = station;
  options.command = command;
  options.target = path;
  options.targetGiven = true;
  options.json = false;
  options.report = picture;
  return options;
}

}  // namespace

// The stem is made from disk_, since the parameter has been moved from by then; disk_ must
// therefore stay declared before stem_.
StationRun::StationRun(linux_host::DiskFacts disk, const StationSettings& settings,
                       StationView& view)
    : disk_(std::move(disk)),
      settings_(settings),
      view_(view),
      stem_(FreeStem(StationFileStem(disk_, std::time(nullptr)),
                     settings.options.jsonDir.value_or(""),
                     settings.options.reportDir.value_or(""))),
      lastShown_(std::chrono::steady_clock::now()) {
  // A new thread inherits the signal mask of the thread that starts it, so the test's thread is
  // born with the ending signals held back.
  const EndingSignalsHeldBack heldBack;
  thread_ = std::thread([this] {
    const Verdict verdict = settings_.options.check ? Check() : Probe();
    // Stored before done_, so a caller that sees Done() reads the final status and not the initial
    // 1.
    status_.store(verdict.status);
    // Done before it is told, so that a disk put in again once its verdict shows is tested
    // again.
    done_.store(true);
    view_.DoneWith(disk_.path, verdict.bottomLine, verdict.status);
  });
}

StationRun::~StationRun() {
  if (thread_.joinable()) thread_.join();
}

void StationRun::Say(const std::string& text) { view_.SaidOf(disk_.path, WithoutOwnPrefix(text)); }

std::optional<std::string> StationRun::FileIn(const std::optional<std::string>& folder,
                                              const std::string& extension) const {
  if (!folder) return std::nullopt;
  return (std::filesystem::path(*folder) / (stem_ + extension)).string();
}

void StationRun::ShowProgress() {
  const int phase = phase_.load();
  // The probe's few blocks take seconds: it has no progress worth a line.
  if (Done() || phase == Probing) return;
  const auto now = std::chrono::steady_clock::now();
  const std::int64_t bytes = state_.TotalBytes.load();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastShown_).count();
  // The speed covers the time since the last call: 30,000,000 more bytes in 1,500 ms give
  // 20,000,000 bytes/s. It is 0 when no whole millisecond has passed or when the count has gone
  // down.
  const std::int64_t speed = ms > 0 && bytes >= lastBytes_ ? (bytes - lastBytes_) * 1000 / ms : 0;
  lastBytes_ = bytes;
  lastShown_ = now;
  view_.ProgressOf(disk_.path, {phaseNames[phase], bytes,
                                static_cast<std::int64_t>(disk_.bytes), speed});
}

void StationRun::EndProgram(int status) { state_.Threads.EndProgram(status); }

StationRun::Verdict StationRun::Probe() {
  phase_.store(Probing);
  LineStream err([this](const std::string& line) { Say(line); });
  const std::optional<std::string> undoPath =
      settings_.options.destructive
          ? std::nullopt
          : std::optional(UndoFileName("probe-undo-", disk_.path));
  // Returns before the probe starts, so the earlier undo file stays as it is.
  if (undoPath && platform::FileExists(*undoPath)) {
    err << UndoFileAlreadyThere(*undoPath) << "\n";
    return {"not probed: an undo file of an earlier probe is there", 1};
  }
  Say("probe started");
  const ProbeRun run = ProbeAndPutBack(*settings_.host, disk_.path, disk_.path, undoPath,
                                       [] { return EndingSignal() != 0; }, err);
  if (!run.probed) return {"not probed: nothing was written", 1};
  if (const auto* failure = std::get_if<ProbeFailure>(&*run.probed)) {
    const int signal = EndingSignal();
    return {"cannot probe: " + ProbeFailureText(*failure, signal),
            signal != 0 ? ExitStatusAfterSignal(signal) : 1};
  }
  const ProbeReport& report = std::get<ProbeReport>(*run.probed);
  const std::optional<std::string> picture = FileIn(settings_.options.reportDir, ".svg");
  const bool mapWritten =
      WriteProbeMap(OptionsFor(settings_.options, "probe", disk_.path, picture), report, err);
  // A pass needs a real disk, its blocks put back unless the probe was destructive, and no failed
  // picture. The JSON carries this value, so a failure to write the JSON changes only the returned
  // status.
  const int status =
      report.kind == ProbeKind::Real && (run.restored || !undoPath) && mapWritten ? 0 : 1;
  bool jsonWritten = true;
  if (const auto json = FileIn(settings_.options.jsonDir, ".json")) {
    jsonWritten = WriteJson(
        *json, ProbeJson(report, {disk_.path, !run.throughCache, undoPath, run.restored}, status),
        err);
  }
  const std::vector<std::string> lines = ProbeReportLines(report, disk_.path);
  // Starts at 1 because the first line is the verdict, which DoneWith tells last.
  for (std::size_t i = 1; i < lines.size(); ++i) Say(lines[i]);
  const int signal = EndingSignal();
  return {lines.front(), signal != 0 ? ExitStatusAfterSignal(signal) : jsonWritten ? status : 1};
}

StationRun::Verdict StationRun::Check() {
  LineStream err([this](const std::string& line) { Say(line); });
  const CliOptions writeOptions = OptionsFor(settings_.options, "write", disk_.path, {});
  RunSettings settings = SettingsOf(writeOptions);
  settings.Host = settings_.host;
  auto output = std::make_shared<TerminalOutput>(
      true, [this](std::FILE*, const std::string& line) { Say(line); });
  auto events = std::make_shared<TerminalEvents>(output);
  Say("write started: the pattern over all of the disk, then its verify");
  phase_.store(Writing);
  RunReport report = RunTest(state_, events, *output, settings, SequentialWriteWorker, 0);
  // The verify needs a whole write to read back, so it is skipped when the write did not start,
  // was stopped, could not open the disk or left a worker behind.
  if (report.started && !report.stopped && !report.leftBehind && !report.outcome.openFailed) {
    phase_.store(Verifying);
    Say("verify started");
    RunReport verify = RunTest(state_, events, *output, settings, VerifyWorker, 0);
    PutWriteBefore(verify, report);
    report = std::move(verify);
  }
  if (report.leftBehind) {
    // Set before done_, so a caller that sees Done() can rely on LeftBehind().
    leftBehind_.store(true);
    Say("the read or write under way did not return after Stop");
  }
  report.command = "check";
  report.settings = SettingsAsGivenOf(writeOptions);
  const int exitStatus = ExitStatusOf(report);
  const std::vector<std::string> verdict = VerdictOf(report);
  for (std::size_t i = 1; i < verdict.size(); ++i) Say(verdict[i]);
  bool written = true;
  // A worker left behind may still be using state_, so no texts are gathered from it and no files
  // are made; the status then comes from the report alone.
  if (!report.leftBehind) {
    report.shown = ShownTextsOf(state_, *events, *output);
    if (const auto json = FileIn(settings_.options.jsonDir, ".json")) {
      written = WriteJson(*json, JsonSummary(report, exitStatus), err);
    }
    const std::optional<std::string> picture = FileIn(settings_.options.reportDir, ".svg");
    // The picture call stands before && written, so it is tried even when the JSON failed.
    written = WriteRunPicture(report, OptionsFor(settings_.options, "verify", disk_.path, picture),
                              err) && written;
  }
  const std::string bottom = !verdict.empty()       ? verdict.front()
                             : report.signal != 0   ? "stopped by " + SignalName(report.signal)
                             : !report.started      ? "the test did not start"
                                                    : "the test failed before its verify";
  // A file that was not written turns a 0 into 1, but a test stopped by a signal keeps its own
  // status.
  return {bottom, written || report.signal != 0 ? exitStatus : 1};
}

}  // namespace disktest::cli
