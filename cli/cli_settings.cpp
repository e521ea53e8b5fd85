#include "cli/cli_settings.h"

#include <cstdint>

#include "core/settings_texts.h"
#include "core/size_text.h"

namespace disktest::cli {
namespace {

constexpr std::int32_t unbufferedBlockMultiple = 4096;

}  // namespace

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
  if (options.flushEvery) settings.FlushEvery = ParseSizeText(*options.flushEvery);
  if (options.targetGiven && (options.command == "write" || options.command == "verify")) {
    settings.Pattern = PatternPlace::Device;
    // Past the system's cache, as dd and badblocks test a device, wherever each block is whole
    // pages: the blocks then start on every logical sector size a device has (512 to 4096).
    if (settings.BlockSize % unbufferedBlockMultiple == 0) settings.Open.unbuffered = true;
  }
  return settings;
}

}  // namespace disktest::cli
