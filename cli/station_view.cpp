/*
 * Prints the station's lines, progress and verdicts as plain text, each through Line, and picks
 * the terminal for the bell. DiskLine and OutcomeText hold the wording, which the table view uses
 * too.
 */
#include "cli/station_view.h"

#include <unistd.h>

#include "core/size_text.h"

namespace disktest::cli {

// The lock covers the whole line and its flush, so lines from several threads do not mix.
void PlainStationView::Line(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void PlainStationView::Said(const std::string& text) { Line("station: " + text); }

std::string DiskLine(const std::string& path, const std::string& text) {
  return "[" + path + "] " + text;
}

// For example, status 0 gives "passed", 1 "FAILED" and 130 "stopped".
std::string OutcomeText(const std::string& verdict, int status) {
  // A test stopped by a signal has not failed the disk.
  const char* const outcome = status == 0 ? "passed" : status >= 128 ? "stopped" : "FAILED";
  return std::string(outcome) + ": " + verdict;
}

void PlainStationView::SaidOf(const std::string& path, const std::string& text) {
  Line(DiskLine(path, text));
}

void PlainStationView::ProgressOf(const std::string& path, const DiskProgress& progress) {
  std::string text = progress.test + " " + Grouped(progress.bytesDone);
  if (progress.bytesInAll > 0) {
    // Whole-number division rounds down: 3 of 8 bytes show as 37 %.
    text += " of " + Grouped(progress.bytesInAll) + " bytes (" +
            std::to_string(progress.bytesDone * 100 / progress.bytesInAll) + " %)";
  } else {
    text += " bytes";
  }
  text += ", " + Grouped(progress.bytesPerSecond) + " bytes/s";
  SaidOf(path, text);
}

// The lock is taken only after SaidOf, because Line locks the same mutex, which is not recursive.
void PlainStationView::DoneWith(const std::string& path, const std::string& verdict, int status) {
  SaidOf(path, OutcomeText(verdict, status));
  if (bell_ == nullptr) return;
  std::lock_guard lock(mutex_);
  std::fputc('\a', bell_);
  std::fflush(bell_);
}

std::FILE* TerminalBell() {
  if (::isatty(STDERR_FILENO) == 1) return stderr;
  if (::isatty(STDOUT_FILENO) == 1) return stdout;
  return nullptr;
}

}  // namespace disktest::cli
