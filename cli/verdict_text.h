// The verdict of a verify in words a person reads at a glance, for the end of the terminal's
// output: one bottom line first (no damage, data lost, or a fake medium and how much of it to
// use), then what was checked and came back, the bytes lost by kind, where the damage lies and
// what the medium announces against what it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/medium_size.h"
#include "core/run_outcome.h"
#include "core/run_settings.h"

namespace disktest::cli {

// The lines for outcome, whose damage report is set; totalSize is the size the verify read
// against, when it was had; medium what is known of the medium's size; place what the pattern
// went over, as the lines name it.
std::vector<std::string> VerdictText(const RunOutcome& outcome,
                                     std::optional<std::int64_t> totalSize,
                                     const MediumSize& medium = {},
                                     PatternPlace place = PatternPlace::CheckFile);

}  // namespace disktest::cli
