#include "cli/cli_settings.h"

#include <utility>

#include "core/settings_texts.h"

namespace disktest::cli {

RunSettings SettingsOf(const CliOptions& options, CycleSettings cycle) {
  const SettingsTexts texts{
      options.block,
      options.increment,
      options.request,
      options.target,
      OpenOptions{options.unbuffered, options.writeThrough, options.randomAccess},
  };
  return SettingsFromTexts(CutInBytes(texts), std::move(cycle));
}

}  // namespace disktest::cli
