// The list of bad blocks that verify --bad-blocks writes, as mke2fs -l and e2fsck -l read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/terminal_output.h"
#include "core/damage_report.h"

namespace disktest::cli {

// The numbers, in units of unit bytes, ascending and distinct, of every block that a damaged
// stretch of report touches: unreadable, holding wrong data or none.
std::vector<std::int64_t> DamagedBlockNumbers(const DamageReport& report, std::int64_t unit);

// Writes the list of report's bad blocks to path; false (said on output) when it could not be
// written. A report that kept only part of its damaged stretches gives only their blocks, and
// says so.
bool WriteDamagedBlockList(const std::string& path, const DamageReport& report,
                           std::int64_t unit, TerminalOutput& output);

}  // namespace disktest::cli
