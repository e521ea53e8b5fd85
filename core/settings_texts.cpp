/*
 * Turns the settings boxes' texts into the RunSettings of one test. CutInBytes, where a program
 * needs it, comes before SettingsFromTexts, which parses without limiting any length.
 */
#include "core/settings_texts.h"

#include <utility>

#include "core/size_text.h"

namespace disktest {
namespace {

std::int32_t Low32(std::int64_t value) {
  // The cast drops the high bits, so "3G" becomes -1073741824, which BlockSizeAllowed rejects,
  // while "5G" wraps to an accepted 1 GiB.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

std::int32_t BlockSizeOf(std::string_view text) { return Low32(ParseSizeText(text)); }

std::uint32_t ValueIncrementOf(std::string_view text) {
  return static_cast<std::uint32_t>(ParseSizeText(text));
}

std::int32_t RequestSizeOf(std::string_view text) { return Low32(ParseSizeText(text)); }

SettingsTexts CutInBytes(SettingsTexts texts) {
  for (std::string* text : {&texts.blockSize, &texts.valueIncrement, &texts.requestSize}) {
    // Resizing a shorter text would pad it with zero characters, and the last character must stay
    // the unit.
    if (text->size() > SettingsTextMax) text->resize(SettingsTextMax);
  }
  if (texts.target.size() > TargetPathMax) texts.target.resize(TargetPathMax);
  return texts;
}

RunSettings SettingsFromTexts(const SettingsTexts& texts, CycleSettings cycle) {
  // Host and Random stay null here and must be set before a test that needs them starts.
  RunSettings settings;
  settings.Open = texts.open;
  settings.BlockSize = BlockSizeOf(texts.blockSize);
  settings.ValueIncrement = ValueIncrementOf(texts.valueIncrement);
  settings.RandomRequestSize = RequestSizeOf(texts.requestSize);
  settings.TargetPath = texts.target;
  settings.Cycle = std::move(cycle);
  return settings;
}

}  // namespace disktest
