// The station on a terminal: a row of the live table for each disk's test, added as the disk is
// put in, showing its progress; the lines about the disks printed above the rows as the plain
// view prints them. An operator swapping cards all day sees the latest few ended tests' rows
// and a count of the ones before.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cli/live_table.h"
#include "cli/station_view.h"

namespace disktest::cli {

// The rows of ended tests that stay drawn.
inline constexpr std::size_t KeptEndedRows = 8;

class TableStationView : public StationView {
 public:
  // Lines go to out, rows into table, the bell to bell (null: none) when a disk is done.
  TableStationView(std::shared_ptr<LiveTable> table, std::FILE* out, std::FILE* bell);
  // Leaves the last rows on the terminal.
  ~TableStationView() override;
  TableStationView(const TableStationView&) = delete;
  TableStationView& operator=(const TableStationView&) = delete;

  void Said(const std::string& text) override;
  void SaidOf(const std::string& path, const std::string& text) override;
  void Began(const std::string& path, const std::string& test) override;
  void ProgressOf(const std::string& path, const DiskProgress& progress) override;
  // The rows move on every second.
  std::chrono::milliseconds ProgressEvery() const override { return std::chrono::seconds(1); }
  void DoneWith(const std::string& path, const std::string& verdict, int status) override;

 private:
  struct Running {
    std::size_t row = 0;
    std::string test;
    std::int64_t bytes = 0;
  };

  std::shared_ptr<LiveTable> table_;
  std::FILE* out_;
  std::FILE* bell_;
  std::mutex mutex_;
  std::map<std::string, Running> running_;
};

// What a disk's row says at its end: "OK", "fake", "stopped", the bottom line's words ("data
// lost") and so on, from the verdict's first line and the exit status.
std::string StationRowVerdict(const std::string& verdict, int status);

// The view for this process: the table when stderr is a terminal, else the plain lines; both
// on stdout.
std::unique_ptr<StationView> TerminalStationView();

}  // namespace disktest::cli
