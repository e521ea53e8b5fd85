// The settings of disktest-cli's test, from its options.
#pragma once

#include "cli/cli_options.h"
#include "core/run_settings.h"
#include "core/unattended_cycle.h"

namespace disktest::cli {

// The options' texts read by the window's rules, each cut in bytes where the window's box would
// cut it in characters, and the three check boxes as the options set them; the test runs in
// cycle.
RunSettings SettingsOf(const CliOptions& options, CycleSettings cycle);

}  // namespace disktest::cli
