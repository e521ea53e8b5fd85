// Runs one test on the terminal as the window would: the worker on its own thread, the
// five-second speed lines, Stop on Ctrl-C or after --seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal_output.h"
#include "cli/terminal_events.h"
#include "core/progress.h"
#include "core/run_control.h"
#include "core/run_record.h"
#include "core/run_report.h"
#include "core/run_settings.h"

namespace disktest::cli {

// How long a worker has after Stop before the program leaves without it.
inline constexpr int StopGraceMs = 2000;

// RunTest gives back the run's report as far as the driver knows it: the program adds the
// command, the settings as given and what the terminal showed (ShownTextsOf) before it prints
// it. After a run left behind, the figures are the main thread's own.
//
// Starts worker with settings (the program's cycle among them), telling events, and returns once
// it has ended,
// or StopGraceMs after Stop when it has not (it is then left behind, and the program must leave
// without destroying what it may still touch). An ending signal, or stopAfterSeconds (0:
// never), presses Stop. After an ending signal no test starts.
RunReport RunTest(RunRecord& state, std::shared_ptr<TerminalEvents> events,
                  TerminalOutput& output, const RunSettings& settings, Worker worker,
                  unsigned stopAfterSeconds);

// The exit status of a run: 128 + the signal after an ending signal, 1 for a reported failure,
// a test that did not start or one left behind, or a bad-block list not written, else 0.
int ExitStatusOf(const RunReport& result);

// A write and its verify as one run: verify's result with the write's part of the run before
// it, the write's failures and its record of the volume kept; speed, size and damage stay the
// verify's.
void PutWriteBefore(RunReport& verify, const RunReport& write);

// The size the file system holding folder ("": the current one) announces, as the capacity
// verdict takes it; none where it cannot be read.
std::optional<std::int64_t> AnnouncedBytesOf(platform::Host& host, const std::string& folder);

// The verdict's lines for a result whose outcome has a damage report, else none.
std::vector<std::string> VerdictOf(const RunReport& result);

}  // namespace disktest::cli
