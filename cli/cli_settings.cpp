#include "cli/cli_settings.h"

#include "core/settings_texts.h"

namespace disktest::cli {

RunSettings SettingsOf(const CliOptions& options) {
  const SettingsTexts texts{
      options.block,
      options.increment,
      options.request,
      options.target,
      OpenOptions{options.unbuffered, options.writeThrough, options.randomAccess},
  };
  RunSettings settings = SettingsFromTexts(CutInBytes(texts));
  settings.QueueDepth = static_cast<std::int32_t>(options.queueDepth.value_or(0));
  return settings;
}

}  // namespace disktest::cli
