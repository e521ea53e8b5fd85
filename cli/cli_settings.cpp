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
  return SettingsFromTexts(CutInBytes(texts));
}

}  // namespace disktest::cli
