// The probe's report as the terminal shows it, and the names of its kinds and findings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workers/probe.h"

namespace disktest::cli {

// "real", "wraps", "drops", "damaged".
std::string_view ProbeKindName(ProbeKind kind);
// "good", "unreadable", "write_failed", "zeros", "ones", "stale", "moved", "changed".
std::string_view ProbeFindingName(ProbeFinding finding);
// Whether the place's last read gave bytes (it was not unreadable, and its write did not fail).
bool WasRead(const ProbePlace& place);
// The first bytes a place read, in hexadecimal pairs: "00 ff 1a ...".
std::string FirstBytesText(const ProbePlace& place);

// The lines of the report on target, opening with a plain bottom line.
std::vector<std::string> ProbeReportLines(const ProbeReport& report, const std::string& target);

}  // namespace disktest::cli
