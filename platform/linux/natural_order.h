// Natural name order: runs of digits compare by their value, everything else by character, so
// "sd2" comes before "sd10" and "nvme1n1" before "nvme10n1".
#pragma once

#include <string_view>

namespace linux_host {

// Whether a comes before b in natural order. Equal values with different spellings ("sd01" and
// "sd1") fall back to plain character order, so the order is strict and total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace linux_host
