#include "cli/station_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <list>
#include <cstdint>
#include <map>

#include "cli/ending_signals.h"
#include "cli/program_instance.h"
#include "cli/station_filter.h"
#include "cli/station_run.h"
#include "cli/station_table_view.h"
#include "core/human_size.h"
#include "platform/host/device_listing.h"
#include "platform/host/machine_host.h"

namespace disktest::cli {
namespace {

using linux_host::DiskChange;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds eventWait{250};

class Station {
 public:
  Station(const CliOptions& options, StationWorld& world, StationFilter filter)
      : world_(world), filter_(std::move(filter)), settings_{options, world.host} {}

  int Run() {
    for (const linux_host::DiskFacts& disk : linux_host::PresentDisks(world_.sysBlock)) {
      if (disk.bytes == 0) continue;
      present_[disk.name] = disk.sequence;
      world_.view.SaidOf(disk.path, "here before the station started: left alone");
    }
    world_.view.Said(std::string("waiting for disks to ") +
                     (settings_.options.check ? "write and verify" : "probe") +
                     "; Ctrl-C ends");
    int signal = 0;
    auto nextProgress = Clock::now() + world_.view.ProgressEvery();
    while ((signal = world_.endingSignal()) == 0) {
      if (const auto change = world_.arrivals.Next(eventWait)) Heard(*change);
      Reap();
      if (Clock::now() >= nextProgress) {
        nextProgress += world_.view.ProgressEvery();
        for (const auto& run : runs_) run->ShowProgress();
      }
    }
    if (!runs_.empty()) world_.view.Said("stopping the tests under way");
    const int status = ExitStatusAfterSignal(signal);
    for (const auto& run : runs_) {
      while (!run->Done()) world_.arrivals.Next(eventWait);
    }
    Reap();
    for (const auto& run : stuck_) run->EndProgram(status);
    stuck_.clear();
    return status;
  }

 private:
  // Ends the runs that are done. One whose worker is stuck in the kernel is kept as it is, for
  // its worker may wake and touch it.
  void Reap() {
    for (auto run = runs_.begin(); run != runs_.end();) {
      if (!(*run)->Done()) {
        ++run;
        continue;
      }
      if ((*run)->LeftBehind()) stuck_.push_back(std::move(*run));
      run = runs_.erase(run);
    }
  }

  StationRun* RunOn(const std::string& name) {
    const auto found = std::find_if(runs_.begin(), runs_.end(), [&](const auto& run) {
      return run->Disk().name == name && !run->Done();
    });
    return found == runs_.end() ? nullptr : found->get();
  }

  void Heard(const DiskChange& change) {
    const linux_host::DiskFacts& disk = change.disk;
    if (change.kind == DiskChange::Kind::Gone) {
      if (present_.erase(disk.name) == 0) return;
      world_.view.SaidOf(disk.path, RunOn(disk.name) != nullptr
                                        ? "went away during its test"
                                        : "went away");
      return;
    }
    // The kernel tells a change more than once; a disk is new only after it went away, or when
    // the kernel numbers its medium anew (a going-away not heard: a loop device detached and
    // attached again between the listing and the listening).
    if (const auto known = present_.find(disk.name);
        known != present_.end() && (disk.sequence == 0 || known->second == disk.sequence)) {
      return;
    }
    present_[disk.name] = disk.sequence;
    if (RunOn(disk.name) != nullptr) {
      world_.view.SaidOf(disk.path, "its last test is still ending: left alone; put it in again "
                                    "once that is over");
      return;
    }
    if (const auto why = WhyLeftAlone(disk, filter_)) {
      world_.view.SaidOf(disk.path, "left alone: " + *why);
      return;
    }
    world_.view.SaidOf(disk.path, DescriptionOf(disk));
    world_.view.Began(disk.path, settings_.options.check ? "check" : "probe");
    runs_.push_back(std::make_unique<StationRun>(disk, settings_, world_.view));
  }

  static std::string DescriptionOf(const linux_host::DiskFacts& disk) {
    std::string text = "put in: " + BytesInUnits(static_cast<std::int64_t>(
                                        std::min<std::uint64_t>(disk.bytes, INT64_MAX)));
    for (const auto& [label, value] :
         {std::pair{"vendor", disk.vendor}, {"model", disk.model}, {"serial", disk.serial}}) {
      if (!value.empty()) text += std::string(", ") + label + " " + value;
    }
    return text;
  }

  StationWorld& world_;
  StationFilter filter_;
  StationSettings settings_;
  std::map<std::string, std::uint64_t> present_;  // name: the sequence of its medium
  std::list<std::unique_ptr<StationRun>> runs_;
  std::list<std::unique_ptr<StationRun>> stuck_;
};

}  // namespace

int RunStation(const CliOptions& options, StationWorld& world) {
  StationFilter filter;
  filter.targets = options.targets;
  for (const std::string& text : options.matches) {
    auto parsed = ParseDiskMatch(text);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
      world.view.Said(*problem);
      return 2;
    }
    filter.matches.push_back(std::get<DiskMatch>(std::move(parsed)));
  }
  Station station(options, world, std::move(filter));
  return station.Run();
}

int RunStationCommand(const CliOptions& options) {
  // Found out now, not after the first card's test; after -C, as the names are taken there.
  for (const auto& [option, folder] : {std::pair{"--json-dir", options.jsonDir},
                                       std::pair{"--report-dir", options.reportDir}}) {
    std::error_code error;
    if (folder && !std::filesystem::is_directory(*folder, error)) {
      std::cerr << "disktest-cli: " << option << " " << *folder << " is no folder\n";
      return 2;
    }
  }
  InstallEndingSignalHandlers();
  const std::shared_ptr<platform::Host> host = platform::MachineHost();
  const ProgramInstance instance(options, std::make_shared<TerminalOutput>(true), *host);
  if (const std::string problem = instance.CountProblem(); !problem.empty()) {
    std::cerr << "disktest-cli: " << problem << "\n";
    return 1;
  }
  auto watching = linux_host::WatchDiskArrivals();
  if (const auto* problem = std::get_if<std::string>(&watching)) {
    std::cerr << "disktest-cli: " << *problem << "\n";
    return 1;
  }
  const std::unique_ptr<StationView> view = TerminalStationView();
  StationWorld world{*std::get<std::unique_ptr<linux_host::DiskArrivals>>(watching),
                     linux_host::DeviceFoldersOf().sysBlock, host, *view, EndingSignal};
  return RunStation(options, world);
}

}  // namespace disktest::cli
