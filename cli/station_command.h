// disktest-cli station: tests each removable disk as it is put in, the probe or the pattern
// written and verified over all of it, until Ctrl-C or SIGTERM.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "cli/cli_options.h"
#include "cli/station_view.h"
#include "platform/host.h"
#include "platform/host/disk_arrivals.h"

namespace disktest::cli {

// What the station watches and where it tests.
struct StationWorld {
  linux_host::DiskArrivals& arrivals;
  std::filesystem::path sysBlock;  // the disks already there when it starts
  std::shared_ptr<platform::Host> host;
  StationView& view;
  std::function<int()> endingSignal;  // the signal that ends the station, 0 while none came
};

// Tests every disk that appears and the filter admits (station_filter.h); the disks there at
// the start are left alone. Once endingSignal gives a signal, the tests under way stop, a probe
// with its blocks put back, and the result is 128 + that signal; 2 at once for a bad --match.
int RunStation(const CliOptions& options, StationWorld& world);

// The station on this machine; 2 for a --json-dir or --report-dir that is no folder, 1 when the
// events cannot be heard.
int RunStationCommand(const CliOptions& options);

}  // namespace disktest::cli
