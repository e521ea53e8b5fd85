#include "shell/window_run_report.h"

#include <algorithm>
#include <limits>

namespace disktest::shell {

RunReport WindowRunReport(const RunContext& run, std::string command, SettingsAsGiven settings,
                          const ShownRun& shown, const RunRecord& state) {
  RunReport report;
  report.command = std::move(command);
  report.settings = std::move(settings);
  report.started = true;
  report.stopped = shown.Stopped();
  report.unbuffered = run.Open().unbuffered;
  report.bytesMoved = run.BytesMoved();
  report.intervalLines = shown.IntervalLines();
  report.intervals = shown.Intervals();
  report.outcome = run.Outcome();
  report.totalSize = run.TotalSize();
  report.seconds = run.Seconds();
  report.elapsedMs = run.ElapsedMs();
  report.shown = shown.Shown(state);
  if (report.outcome.damage) {
    if (const auto space = run.Host().SpaceOf(run.CheckFolder())) {
      report.announcedBytes = static_cast<std::int64_t>(
          std::min<std::uint64_t>(space->total, std::numeric_limits<std::int64_t>::max()));
    }
  }
  return report;
}

}  // namespace disktest::shell
