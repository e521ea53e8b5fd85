// --metrics FILE: the results of a test command written for node_exporter's textfile collector,
// through the tool's own file replacement (a new file in the same folder renamed over FILE), so
// the collector never reads half a file and a link planted at FILE is never followed.
#pragma once

#include <optional>
#include <ostream>
#include <span>

#include "cli/cli_options.h"
#include "cli/metrics_text.h"

namespace disktest::cli {

// The commands that take --metrics: those that test a target.
bool TakesMetrics(const std::string& command);

// The target of the command as its metrics name it: the device or file it tests, or the folder
// of its check file (folder where given, else the current folder, which is -C's once the program
// has moved there); with its serial where the target is a block device that has one; ended now.
MetricsTarget MetricsTargetOf(const CliOptions& options, MetricsResult result, int exitStatus,
                              const std::optional<std::string>& folder = std::nullopt);

// Writes the metrics of targets at *options.metrics, labelled with this machine's host name.
// True when written or not asked for; otherwise says why on err and returns false.
bool WriteMetrics(const CliOptions& options, std::span<const MetricsTarget> targets,
                  std::ostream& err);

// WriteMetrics of the one target of options; looks nothing up when no metrics are asked for.
bool WriteMetricsOf(const CliOptions& options, MetricsResult result, int exitStatus,
                    std::ostream& err);

}  // namespace disktest::cli
