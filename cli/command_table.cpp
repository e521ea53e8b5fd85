/*
 * Maps a command's name to its help text and to the function that runs it, in one constant array
 * that lives as long as the process. Which of the three function pointers is set tells what kind
 * of command an entry is: a worker's test, a procedure or a standalone command. The small
 * functions before the table give standalone commands the one signature the table accepts, and
 * supply the streams and the host they need.
 */
#include "cli/command_table.h"

#include <iostream>

#include "cli/boot_cycle_command.h"
#include "cli/check_command.h"
#include "cli/cycle_command.h"
#include "cli/drives_command.h"
#include "cli/probe_command.h"
#include "platform/host/device_listing.h"
#include "cli/report_command.h"
#include "cli/station_command.h"
#include "cli/verify_command.h"
#include "cli/witness_command.h"
#include "cli/write_command.h"
#include "platform/host/machine_host.h"
#include "workers/random_read_worker.h"
#include "workers/trace_replay_worker.h"

namespace disktest::cli {
namespace {

int BootCycle(const CliOptions& options) {
  return RunBootCycleCommand(options, std::cout, std::cerr);
}

int Drives(const CliOptions& options) {
  return RunDrivesCommand(std::cout, options.json, *platform::MachineHost(),
                          linux_host::DeviceFoldersOf());
}

// Takes stderr alone, since the picture and the table go to the paths in options.
int Report(const CliOptions& options) { return RunReportCommand(options, std::cerr); }

int Witness(const CliOptions& options) { return RunWitnessCommand(options, std::cout, std::cerr); }

int Probe(const CliOptions& options) {
  return RunProbeCommand(options, *platform::MachineHost(), std::cout, std::cerr);
}

// Fields are filled by position: name, help, worker, procedure, standalone, runsInDirectory,
// restartStepCanFollow. Each nullptr before a function therefore picks its slot, and fields left
// out at the end keep the defaults of CommandEntry. verify and cycle spell out nullptr, true, true
// to reach the last field; boot-cycle stops at false for runsInDirectory.
constexpr CommandEntry entries[] = {
    {"check",
     "writes the check file, verifies it from the medium (not the page cache) and gives the "
     "verdict: the common case",
     nullptr, RunCheck},
    {"write",
     "the sequential write test in the current directory (--flush-every: with flushes, "
     "--witness: each recorded in a journal on another medium or over TCP)",
     nullptr, RunWrite},
    {"verify",
     "the verify test of the check file in the current directory (--target: of a device; "
     "--read-write: writing the pattern over each stretch of it first and putting the stretch "
     "back)",
     nullptr, RunVerify, nullptr, true, true},
    {"random", "the random read test against --target", RandomReadWorker},
    {"replay", "the trace replay test of \"KubDiskTest.Log\" against --target",
     TraceReplayWorker},
    {"cycle",
     "the unattended cycle as the window program runs it with a size (--size needed): write if "
     "there is no check file, verify (unbuffered after a write), restart step (--power-cut: "
     "verify what the last boot left, then write with flushes until the power is cut, never "
     "restart)",
     nullptr, RunCycle, nullptr, true, true},
    {"drives", "the device names and drive letters that the platform layer knows, with sizes",
     nullptr, nullptr, Drives},
    {"boot-cycle",
     "set a folder up (or --remove it) to run the cycle at every boot (--power-cut: the power-cut "
     "cycle, its --witness on another file system)",
     nullptr,
     nullptr, BootCycle, false},
    {"report",
     "draws RUN.json [RUN2.json ...] (from --json) into the picture --out, SVG or PNG, and "
     "lists them in the table --table",
     nullptr, nullptr, Report},
    {"probe",
     "finds whether --target holds what it announces by writing few blocks, saving each first "
     "and putting it back at the end (--destructive: without saving; --restore PATH: put back "
     "an interrupted probe's blocks)",
     nullptr, nullptr, Probe},
    {"station",
     "tests each removable disk as it is put in, until Ctrl-C: --probe (putting every block "
     "back) or --check --destructive (the pattern over all of it, then its verify)",
     nullptr, nullptr, RunStationCommand},
    {"witness",
     "keeps the journals of writers that record their flushes over TCP (--listen [ADDR:]PORT "
     "--journal DIR) until SIGINT or SIGTERM",
     nullptr, nullptr, Witness},
};

}  // namespace

std::span<const CommandEntry> Commands() { return entries; }

// The match is exact and case-sensitive, so "Write" finds nothing, and of two entries with one
// name the first would win. The pointer leads into the static array, so it stays valid and must
// not be freed.
const CommandEntry* FindCommand(std::string_view name) {
  for (const CommandEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  // An empty name ends here too; callers must check for null before they use the entry.
  return nullptr;
}

}  // namespace disktest::cli
