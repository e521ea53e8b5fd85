// The verdict's lines after a verify against a witness: whether the medium kept what it had
// acknowledged, and how much was in flight after its last acknowledgment.
#pragma once

#include <string>
#include <vector>

#include "core/durability.h"

namespace disktest::cli {

std::vector<std::string> DurabilityText(const Durability& durability);

// The bottom line where the medium lost acknowledged data: what the compare alone says ("no
// damage" in what is left of a file the cut made shorter, or less data lost than the medium
// lost) would tell the person something false.
std::string AcknowledgedLossBottomLine(const Durability& durability);

}  // namespace disktest::cli
