#include "cli/run_settings_json.h"

namespace disktest::cli {

SettingsAsGiven SettingsAsGivenOf(const CliOptions& options) {
  return {options.block,        options.increment,    options.request,
          options.target,       options.size,         options.unbuffered,
          options.writeThrough, options.randomAccess, options.seconds};
}

nlohmann::json RunSettingsJson(const SettingsAsGiven& settings) {
  return {{"block", settings.block},
          {"increment", settings.increment},
          {"request", settings.request},
          {"target", settings.target},
          {"size", settings.size ? nlohmann::json(*settings.size) : nlohmann::json(nullptr)},
          {"unbuffered", settings.unbuffered},
          {"write_through", settings.writeThrough},
          {"random_access", settings.randomAccess},
          {"seconds",
           settings.seconds ? nlohmann::json(*settings.seconds) : nlohmann::json(nullptr)}};
}

}  // namespace disktest::cli
