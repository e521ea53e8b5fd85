// Runs one test on the terminal as the window would: the worker on its own thread, the
// five-second speed lines, Stop on Ctrl-C or after --seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal_output.h"
#include "cli/terminal_window.h"
#include "core/progress.h"
#include "core/run_outcome.h"
#include "core/test_control.h"
#include "core/test_state.h"
#include "core/unattended_cycle.h"

namespace disktest::cli {

struct RunResult {
  bool started = false;
  bool stopped = false;  // Stop was pressed (Ctrl-C or --seconds)
  bool unbuffered = false;  // the test ran with NO_BUFFERING checked
  std::int64_t bytesMoved = 0;  // the worker's own count, which Stop does not zero
  std::vector<std::string> intervalLines;
  std::vector<IntervalSample> intervals;  // the interval lines as numbers
  // What the worker reported and measured, as data.
  RunOutcome outcome;
  std::optional<std::int64_t> totalSize;
  // After a verify: the size of the file system the check file is on, when it was had.
  std::optional<std::int64_t> announcedBytes;
  std::vector<SecondSample> seconds;
  std::int64_t elapsedMs = 0;
};

// Starts worker in the program's cycle and returns once it has ended. stopAfterSeconds 0 means
// never.
RunResult RunTest(TestState& state, std::shared_ptr<TerminalWindow> window,
                  TerminalOutput& output, const CycleSettings& cycle, Worker worker,
                  unsigned stopAfterSeconds);

// A write and its verify as one run: verify's result with the write's part of the run before
// it, the write's failures and its record of the volume kept; speed, size and damage stay the
// verify's.
void PutWriteBefore(RunResult& verify, const RunResult& write);

// The verdict's lines for a result whose outcome has a damage report, else none.
std::vector<std::string> VerdictOf(const RunResult& result);

// Ctrl-C presses Stop; a second Ctrl-C leaves at once.
void InstallInterruptHandler();

}  // namespace disktest::cli
