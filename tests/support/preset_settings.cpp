/*
 * Builds run settings from box texts: the texts are cut to their limits, turned into settings,
 * then given a host and a random source. The presets and the block size variant both go through
 * SettingsOfTexts, so they differ in their texts alone.
 */
#include "preset_settings.h"

#include <memory>
#include <utility>

#include "core/random_sequence.h"
#include "platform/host/machine_host.h"

namespace disktest::testing {

SettingsTexts PresetTexts() { return {"64K", "1", "8M", "\\\\.\\PHYSICALDRIVE2", {}}; }

RunSettings SettingsOfTexts(const SettingsTexts& texts, CycleSettings cycle) {
  RunSettings settings = SettingsFromTexts(CutInBytes(texts), std::move(cycle));
  settings.Host = platform::MachineHost();
  // A new sequence for each call keeps one test's draws from shifting those of another.
  settings.Random = std::make_shared<RandomSequence>(0);
  return settings;
}

RunSettings PresetSettings(CycleSettings cycle) {
  return SettingsOfTexts(PresetTexts(), std::move(cycle));
}

RunSettings SettingsWithBlock(const std::string& block, CycleSettings cycle) {
  SettingsTexts texts = PresetTexts();
  texts.blockSize = block;
  return SettingsOfTexts(texts, std::move(cycle));
}

}  // namespace disktest::testing
