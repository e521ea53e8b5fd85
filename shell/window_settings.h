// The settings of a test the window starts, read from its boxes on the UI thread.
#pragma once

#include <QString>
#include <cstddef>
#include <string>

#include "core/run_report.h"
#include "core/run_settings.h"

class TFm_DT;

namespace disktest::shell {

// text's first maxChars Unicode characters, in UTF-8; a character beyond the 16-bit range is
// kept or cut whole.
std::string CutInCharacters(const QString& text, std::size_t maxChars);

// The settings boxes' texts, each cut after its box's limit in Unicode characters, read by the
// window's rules, and the three check boxes. UI thread only.
RunSettings SettingsOf(const TFm_DT& window);

// The same boxes' texts as the person gave them, for the test's report; attended, so no size.
SettingsAsGiven SettingsAsGivenOf(const TFm_DT& window);

}  // namespace disktest::shell
