// The verdict of a verify in words a person reads at a glance, for the end of the terminal's
// output: what was checked and came back, the bytes lost by kind, where the damage lies and
// whether the medium lies about its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run_outcome.h"

namespace disktest::cli {

// The lines for outcome, whose damage report is set; totalSize is the size the verify read
// against, when it was had.
std::vector<std::string> VerdictText(const RunOutcome& outcome,
                                     std::optional<std::int64_t> totalSize);

}  // namespace disktest::cli
