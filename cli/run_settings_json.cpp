/*
 * Carries a run's settings from the command line into its report and from there into JSON. Most
 * values are copied as the person gave them, but buffering and the pattern's place come from
 * SettingsOf, so they tell what really ran.
 */
#include "cli/run_settings_json.h"

#include "cli/cli_settings.h"
#include "report/summary_keys.h"

namespace disktest::cli {

namespace key = report::key;

SettingsAsGiven SettingsAsGivenOf(const CliOptions& options) {
  // What ran, where the program chose for the person: a device is written and read unbuffered.
  const RunSettings ran = SettingsOf(options);
  // Filled by position, so the order here must follow SettingsAsGiven.
  return {options.block,        options.increment,    options.request,
          options.target,       options.size,         ran.Open.unbuffered,
          options.writeThrough, options.randomAccess, options.seconds,
          options.queueDepth,   ran.Pattern};
}

nlohmann::json RunSettingsJson(const SettingsAsGiven& settings) {
  // A setting without a value is written as null, so its key is still there for a reader.
  nlohmann::json json = {{key::Block, settings.block},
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
  // Unlike those, this key is left out altogether when it does not apply.
  if (settings.pattern == PatternPlace::Device) json[key::OverDevice] = true;
  return json;
}

}  // namespace disktest::cli
