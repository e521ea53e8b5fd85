/*
 * Shows each running test as a row of a LiveTable and prints the lines about the disks through the
 * same table. Began adds a row and files it under the disk's path, ProgressOf updates it, and
 * DoneWith ends it and forgets the path. Tests on several threads share that map, so mutex_ guards
 * it.
 */
#include "cli/station_table_view.h"

#include <unistd.h>

namespace disktest::cli {

TableStationView::TableStationView(std::shared_ptr<LiveTable> table, std::FILE* out,
                                   std::FILE* bell)
    : table_(std::move(table)), out_(out), bell_(bell) {
  table_->KeepEnded(KeptEndedRows);
}

TableStationView::~TableStationView() { table_->Close(); }

void TableStationView::Said(const std::string& text) { table_->Print(out_, "station: " + text); }

void TableStationView::SaidOf(const std::string& path, const std::string& text) {
  table_->Print(out_, DiskLine(path, text));
}

void TableStationView::Began(const std::string& path, const std::string& test) {
  std::lock_guard lock(mutex_);
  running_[path] = {table_->Add(path, test), test, 0};
}

void TableStationView::ProgressOf(const std::string& path, const DiskProgress& progress) {
  std::lock_guard lock(mutex_);
  const auto found = running_.find(path);
  // Progress can arrive just after DoneWith has erased the path; it is dropped.
  if (found == running_.end()) return;
  Running& running = found->second;
  // A check's write, then its verify, each with its own progress.
  if (running.test != progress.test) {
    // A row begun as "check" takes the name "write" at its first progress and "verify" later.
    running.test = progress.test;
    table_->Began(running.row, progress.test);
  }
  if (progress.bytesInAll > 0) table_->Sized(running.row, progress.bytesInAll);
  // Kept because DoneWith is given no byte count, yet the ended row needs one.
  running.bytes = progress.bytesDone;
  table_->Progressed(running.row, progress.bytesDone, progress.bytesPerSecond);
}

void TableStationView::DoneWith(const std::string& path, const std::string& verdict, int status) {
  SaidOf(path, OutcomeText(verdict, status));
  std::lock_guard lock(mutex_);
  if (const auto found = running_.find(path); found != running_.end()) {
    table_->Ended(found->second.row, found->second.bytes, StationRowVerdict(verdict, status),
                  status);
    running_.erase(found);
  }
  if (bell_ == nullptr) return;
  std::fputc('\a', bell_);
  std::fflush(bell_);
}

std::string StationRowVerdict(const std::string& verdict, int status) {
  // The prefix tells a check's verdict from other texts, which are read as a probe's.
  return verdict.starts_with("bottom line: ") ? TableVerdict({verdict}, status)
                                              : ProbeTableVerdict(verdict, status);
}

std::unique_ptr<StationView> TerminalStationView() {
  if (::isatty(STDERR_FILENO) == 1) {
    return std::make_unique<TableStationView>(std::make_shared<LiveTable>(true), stdout,
                                              TerminalBell());
  }
  return std::make_unique<PlainStationView>(stdout, TerminalBell());
}

}  // namespace disktest::cli
