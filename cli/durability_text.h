// The verdict's lines after a verify against a witness: whether the medium kept what it had
// acknowledged, and how much was in flight after its last acknowledgment.
#pragma once

#include <string>
#include <vector>

#include "core/durability.h"

namespace disktest::cli {

std::vector<std::string> DurabilityText(const Durability& durability);

}  // namespace disktest::cli
