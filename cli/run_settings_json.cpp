#include "cli/run_settings_json.h"

namespace disktest::cli {

nlohmann::json RunSettingsJson(const CliOptions& options) {
  return {{"block", options.block},
          {"increment", options.increment},
          {"request", options.request},
          {"target", options.target},
          {"size", options.size ? nlohmann::json(*options.size) : nlohmann::json(nullptr)},
          {"unbuffered", options.unbuffered},
          {"write_through", options.writeThrough},
          {"random_access", options.randomAccess},
          {"seconds", options.seconds ? nlohmann::json(*options.seconds) : nlohmann::json(nullptr)}};
}

}  // namespace disktest::cli
