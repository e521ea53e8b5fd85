#include "cli/run_settings_json.h"

#include "report/summary_keys.h"

namespace disktest::cli {

namespace key = report::key;

SettingsAsGiven SettingsAsGivenOf(const CliOptions& options) {
  return {options.block,        options.increment,    options.request,
          options.target,       options.size,         options.unbuffered,
          options.writeThrough, options.randomAccess, options.seconds,
          options.queueDepth};
}

nlohmann::json RunSettingsJson(const SettingsAsGiven& settings) {
  return {{key::Block, settings.block},
          {key::Increment, settings.increment},
          {key::Request, settings.request},
          {key::Target, settings.target},
          {key::Size, settings.size ? nlohmann::json(*settings.size) : nlohmann::json(nullptr)},
          {key::Unbuffered, settings.unbuffered},
          {key::WriteThrough, settings.writeThrough},
          {key::RandomAccess, settings.randomAccess},
          {key::Seconds,
           settings.seconds ? nlohmann::json(*settings.seconds) : nlohmann::json(nullptr)},
          {key::QueueDepth, settings.queueDepth ? nlohmann::json(*settings.queueDepth)
                                                : nlohmann::json(nullptr)}};
}

}  // namespace disktest::cli
