// promtool, Prometheus's own checker, run over a metrics file: the format as Prometheus reads
// it, and its naming rules. dev/deps.sh installs it, so a machine without it fails the test.
#pragma once

#include <filesystem>

#include "process_runner.h"

namespace disktest::testing {

// `promtool check metrics` with file on its standard input; exit code 0 when it passes. A
// failure of the test where promtool is not installed.
ProcessResult PromtoolCheck(const std::filesystem::path& file);

}  // namespace disktest::testing
