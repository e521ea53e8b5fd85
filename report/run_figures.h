// The figures of a run's per-second series: its slowest and fastest second and its slowest
// stretch, with where on the medium they were. Pure; no Qt.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

namespace disktest::report {

// The slowest stretch is at least this many seconds long.
inline constexpr std::int64_t SlowestStretchMinSeconds = 5;

struct SecondFigure {
  std::int64_t bytesPerSecond = 0;
  std::int64_t second = 0;              // index of the second, from 0 at the run's start
  std::optional<std::int64_t> offset;   // where the second began; none for a time-only run
};

struct StretchFigure {
  std::int64_t seconds = 0;             // its length, at least SlowestStretchMinSeconds
  std::int64_t bytesPerSecond = 0;      // its mean speed, rounded down
  std::int64_t firstSecond = 0;         // index of its first second
  std::optional<std::int64_t> offset;   // where it began; none for a time-only run
};

struct RunFigures {
  std::optional<SecondFigure> slowestSecond;   // none for an empty series
  std::optional<SecondFigure> fastestSecond;
  std::optional<StretchFigure> slowestStretch; // none for a series shorter than the minimum
};

// bytes[i]: the bytes moved in second i (negative counts as 0). offsets: empty for a time-only
// run, else the offset reached at the end of each second, as long as bytes (if the lengths
// differ, the offsets are ignored). A second begins at its end offset less its bytes.
// Ties: the earliest second; the slowest stretch is the lowest mean over every run of at least
// SlowestStretchMinSeconds seconds, the longest of equal means, then the earliest.
RunFigures ComputeRunFigures(std::span<const std::int64_t> bytes,
                             std::span<const std::int64_t> offsets);

// { "slowest_second": { "bytes_per_second", "offset", "second" } or null,
//   "fastest_second": the same, "slowest_stretch": { "seconds", "bytes_per_second", "offset",
//   "second" } or null }; offset is null for a time-only run.
nlohmann::json FiguresJson(const RunFigures& figures);

// The figures for a person: "slowest second 14.7 MB/s at 400 MiB, fastest 105 MB/s at 0,
// slowest 8 s stretch 14.7 MB/s from 400 MiB" (a time-only run says "at 4 s"); empty for an
// empty series.
std::string FiguresText(const RunFigures& figures);

}  // namespace disktest::report
