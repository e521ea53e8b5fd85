// Runs one test on the terminal as the window would: the worker on its own thread, the
// five-second speed lines, Stop on Ctrl-C or after --seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal_output.h"
#include "terminal_window.h"
#include "test_control.h"
#include "test_state.h"

namespace disktest::cli {

struct RunResult {
  bool started = false;
  bool stopped = false;  // Stop was pressed (Ctrl-C or --seconds)
  std::int64_t bytesMoved = 0;  // the worker's own count, which Stop does not zero
  std::vector<std::string> intervalLines;
};

// Starts worker and returns once it has ended. stopAfterSeconds 0 means never.
RunResult RunTest(TestState& state, std::shared_ptr<TerminalWindow> window,
                  TerminalOutput& output, Worker worker, unsigned stopAfterSeconds);

// Ctrl-C presses Stop; a second Ctrl-C leaves at once.
void InstallInterruptHandler();

}  // namespace disktest::cli
