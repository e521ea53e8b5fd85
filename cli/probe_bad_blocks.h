// The list of bad blocks that mke2fs -l and e2fsck -l read: one decimal block number a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workers/probe.h"

namespace disktest::cli {

// The numbers, in units of unit bytes, ascending and distinct, of every block that a place found
// unreadable, unwritable or wrong touches.
std::vector<std::int64_t> BadBlockNumbers(const std::vector<ProbePlace>& places,
                                          std::int64_t unit);

// The list's text.
std::string BadBlockListText(const std::vector<std::int64_t>& numbers);

}  // namespace disktest::cli
