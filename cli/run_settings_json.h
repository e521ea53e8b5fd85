// The settings a run was started with, as given: taken from the options for its report, and
// written into its JSON summary.
#pragma once

#include <nlohmann/json.hpp>

#include "cli/cli_options.h"
#include "core/run_report.h"

namespace disktest::cli {

// The options' settings in their own texts.
SettingsAsGiven SettingsAsGivenOf(const CliOptions& options);

// { "block", "increment", "request", "target", "size" (null without one), "unbuffered",
//   "write_through", "random_access", "seconds" (null without one), "queue_depth" (null without
//   one) }: the texts as given.
nlohmann::json RunSettingsJson(const SettingsAsGiven& settings);

}  // namespace disktest::cli
