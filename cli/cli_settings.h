// The settings of disktest-cli's test, from its options.
#pragma once

#include "cli/cli_options.h"
#include "core/run_settings.h"

namespace disktest::cli {

// The options' texts read by the window's rules, each cut in bytes where the window's box would
// cut it in characters, and the three check boxes as the options set them. write and verify
// with --target put the pattern over that device, unbuffered where each block is whole pages.
RunSettings SettingsOf(const CliOptions& options);

}  // namespace disktest::cli
