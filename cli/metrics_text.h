// The results of one or more targets in the Prometheus text format, for node_exporter's textfile
// collector: one family per figure, every sample labelled with the host, the target, the test and,
// where known, the target's serial.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/run_report.h"
#include "workers/probe.h"

namespace disktest::cli {

// What one target's test gave: a run's report, a probe's, or none (a probe that could not run,
// of which only the exit status and the time are known). The reports are borrowed.
using MetricsResult = std::variant<std::monostate, std::reference_wrapper<const RunReport>,
                                   std::reference_wrapper<const ProbeReport>>;

struct MetricsTarget {
  std::string target;                 // as the person named it: a folder or a device
  std::string test;                   // the command: write, verify, check, probe, ...
  std::optional<std::string> serial;  // the device's serial; none: no label
  MetricsResult result;
  int exitStatus = 0;
  double endedAtSeconds = 0;          // the end, in seconds since 1970 (UTC)
};

// A label value as the format writes it between its quotes: backslash, quote and line feed
// escaped, bytes that are no UTF-8 replaced by U+FFFD, so no value can end its label or line.
std::string EscapedLabelValue(std::string_view value);

// Every target's figures, families in a fixed order, each with its HELP and TYPE lines; a
// family none of the targets has is left out. Reads nothing but its arguments.
std::string MetricsText(std::string_view host, std::span<const MetricsTarget> targets);

}  // namespace disktest::cli
