// The settings a run was started with, for its JSON summary (and the title of its picture).
#pragma once

#include <nlohmann/json.hpp>

#include "cli/cli_options.h"

namespace disktest::cli {

// { "block", "increment", "request", "target", "size" (null without one), "unbuffered",
//   "write_through", "random_access", "seconds" (null without one) }: the texts as given.
nlohmann::json RunSettingsJson(const CliOptions& options);

}  // namespace disktest::cli
