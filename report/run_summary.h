// A run's JSON summary from disktest-cli as the pictures read it. Reading checks the shape and
// says in one line what is wrong with a text that is not a run summary. No Qt.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace disktest::report {

struct DamageExtent {
  std::int64_t offset = 0;
  std::int64_t bytes = 0;
  std::string kind;  // the damage class: zeroed, erased, overwritten, changed, ...
  std::optional<std::int64_t> sourceOffset;  // overwritten only
};

struct CapacityVerdict {
  std::int64_t realBytes = 0;
  std::int64_t lostFromOffset = 0;
  std::string kind;  // "wraps" or "drops"
  std::optional<std::int64_t> mediumBytes;  // what the medium holds, when known
};

struct DamageReport {
  std::int64_t checkedBytes = 0;
  std::int64_t okBytes = 0;
  std::int64_t lostBytes = 0;
  std::vector<DamageExtent> extents;
  std::int64_t extentsDropped = 0;
  std::optional<CapacityVerdict> capacity;
};

// A run's last part, shorter than a second, which the whole seconds leave out: drawn at the
// curve's end so the curve reaches the run's end, never counted in the figures.
struct PartialSecond {
  double bytesPerSecond = 0;
  double seconds = 0;                  // how long it lasted, above 0 and below 1
  std::optional<std::int64_t> offset;  // the offset reached at the run's end, along the file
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
};

struct SummaryReading {
  std::optional<RunSummary> summary;
  std::string problem;  // why the text is not a run summary, when summary is empty
};

// Reads a JSON text (or an already parsed object) that disktest-cli --json printed.
SummaryReading ReadRunSummary(std::string_view text);
SummaryReading ReadRunSummaryJson(const nlohmann::json& json);

// The average speed: the summary's own when it has one, else the mean of its seconds, else 0.
double AverageBytesPerSecond(const RunSummary& run);

}  // namespace disktest::report
