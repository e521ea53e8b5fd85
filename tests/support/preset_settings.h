// The settings a test starts with, made from the window's boxes' texts.
#pragma once

#include <string>

#include "core/settings_texts.h"

namespace disktest::testing {

// The window's layout presets: "64K", "1", "8M", "\\.\PHYSICALDRIVE2", nothing checked.
SettingsTexts PresetTexts();

// The settings texts give once cut after their boxes' limits (in bytes), in cycle, on the
// machine's own host, with a random sequence of their own seeded with 0; so are the others
// below.
RunSettings SettingsOfTexts(const SettingsTexts& texts, CycleSettings cycle = {});

// The settings the presets give, in cycle.
RunSettings PresetSettings(CycleSettings cycle = {});

// The settings the presets give with the block size box holding block.
RunSettings SettingsWithBlock(const std::string& block, CycleSettings cycle = {});

}  // namespace disktest::testing
