// A run as the pictures read it: from its report in memory, or from the JSON summary that
// disktest-cli saved. Reading checks the shape and says in one line what is wrong with a text
// that is not a run summary. No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/damage_report.h"
#include "core/run_report.h"

namespace disktest::report {

// A run's last part, shorter than a second, which the whole seconds leave out: drawn at the
// curve's end so the curve reaches the run's end, never counted in the figures.
struct PartialSecond {
  double bytesPerSecond = 0;
  double seconds = 0;                  // how long it lasted, above 0 and below 1
  std::optional<std::int64_t> offset;  // the offset reached at the run's end, along the file
};

// What a probe's summary says of the medium.
struct ProbeVerdict {
  std::string kind;  // "real", "wraps", "drops" or "damaged"
  std::int64_t announcedBytes = 0;
  std::int64_t usableBytes = 0;  // what a fake medium holds
};

struct RunSummary {
  std::string command;                    // write, verify, random, replay, cycle or check
  std::string settings;                   // the settings that matter for the command, as text
  std::vector<std::int64_t> seconds;      // bytes moved in each whole second (KeepWholeSeconds)
  std::vector<std::int64_t> secondOffsets;  // offset reached at the end of each second; empty
                                            // for a run measured by time only
  std::optional<PartialSecond> lastPart;
  std::optional<double> averageBytesPerSecond;
  std::optional<std::int64_t> totalSizeBytes;
  std::optional<DamageReport> damage;     // a verify's damage
  // What the medium holds, beside a capacity verdict, when known.
  std::optional<std::int64_t> mediumBytes;
  bool overDevice = false;  // the pattern went over a whole device, not a check file
  int exitStatus = 0;       // as saved; 0 for a report read from memory
  std::string label;        // what the picture and the table call the run; empty: nothing
  std::optional<ProbeVerdict> probe;  // a probe's summary: its verdict; it has no seconds
};

struct SummaryReading {
  std::optional<RunSummary> summary;
  std::string problem;  // why the text is not a run summary, when summary is empty
};

// The run that report tells, read as its saved summary would be: what a saved summary
// refuses, a report refuses with the same problem.
SummaryReading ReadRunReport(const RunReport& report);

// Reads a JSON text that disktest-cli --json printed: a test's summary or a probe's.
SummaryReading ReadRunSummary(std::string_view text);

// What the picture calls the run: its label, where it has one, before its command.
std::string RunName(const RunSummary& run);

// The average speed: the summary's own when it has one, else the mean of its seconds, else 0.
double AverageBytesPerSecond(const RunSummary& run);

}  // namespace disktest::report
