// One disk's test in the station, on a thread of its own: the probe, or the pattern written
// over the whole disk and verified; then its JSON and picture, and its verdict to the view.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cli/cli_options.h"
#include "cli/station_view.h"
#include "core/run_record.h"
#include "platform/host.h"
#include "platform/host/disk_arrivals.h"

namespace disktest::cli {

// What every disk's test runs with: the command's options (block, increment, queue depth,
// picture size, --json-dir, --report-dir, --destructive, --check) and the machine.
struct StationSettings {
  CliOptions options;
  std::shared_ptr<platform::Host> host;
};

class StationRun {
 public:
  // Starts the test of disk at once; view hears it from the run's thread. A Stop (an ending
  // signal) ends the test where it stands, a probe with every block put back.
  StationRun(linux_host::DiskFacts disk, const StationSettings& settings, StationView& view);
  // Waits for the test's thread; call only once Done() or after the ending signal.
  ~StationRun();
  StationRun(const StationRun&) = delete;
  StationRun& operator=(const StationRun&) = delete;

  const linux_host::DiskFacts& Disk() const { return disk_; }
  // The test, its files and its verdict are over.
  bool Done() const { return done_.load(); }
  // Tells the view how far the test has come.
  void ShowProgress();
  // The test's exit status once Done(): 0 passed, 1 failed, 128 + N stopped by signal N.
  int Status() const { return status_.load(); }
  // A worker that did not end within the grace after Stop (a read stuck on a pulled device):
  // the program must end without destroying what it holds (EndProgram).
  bool LeftBehind() const { return leftBehind_.load(); }
  // Ends the program at once with status while the stuck worker still runs, leaving it to the
  // kernel; returns once it has ended.
  void EndProgram(int status);

 private:
  struct Verdict {
    std::string bottomLine;
    int status = 1;
  };
  Verdict Probe();
  Verdict Check();
  void Say(const std::string& text);
  // The file in folder (when given) for this disk with extension.
  std::optional<std::string> FileIn(const std::optional<std::string>& folder,
                                    const std::string& extension) const;

  linux_host::DiskFacts disk_;
  StationSettings settings_;
  StationView& view_;
  std::string stem_;
  RunRecord state_;
  std::atomic<int> phase_{0};
  std::atomic<bool> done_{false};
  std::atomic<int> status_{1};
  std::atomic<bool> leftBehind_{false};
  std::int64_t lastBytes_ = 0;
  std::chrono::steady_clock::time_point lastShown_;
  std::thread thread_;
};

}  // namespace disktest::cli
