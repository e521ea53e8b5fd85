/*
 * Builds the report of one test from the run's own figures, the notes that ShownRun kept of the
 * window, and the end code and bytes in the window's record.
 */
#include "shell/window_run_report.h"

#include "cli/run_driver.h"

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
  // Only an outcome with a damage result has the folder's file system measured; otherwise
  // announcedBytes keeps its default.
  if (report.outcome.damage) {
    report.announcedBytes = cli::AnnouncedBytesOf(run.Host(), run.CheckFolder());
  }
  return report;
}

}  // namespace disktest::shell
