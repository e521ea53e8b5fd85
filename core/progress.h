// The once-a-second progress rule and the five-second interval speed, as pure pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/run_record.h"

namespace disktest {

inline constexpr std::uint32_t ProgressIntervalMs = 1000;
inline constexpr std::uint32_t TimerIntervalMs = 5000;

// Whether more than a second has passed since the last report, across the tick's wrap.
constexpr bool ProgressDue(std::uint32_t now, std::uint32_t lastReport) {
  return static_cast<std::uint32_t>(now - lastReport) > ProgressIntervalMs;
}

// Bytes per second over the whole seconds since start. Zero whole seconds (only after the tick
// has wrapped in a run of 49.7 days) count as one.
constexpr std::int64_t AverageSpeed(std::int64_t totalBytes, std::uint32_t start, std::uint32_t now) {
  const std::uint32_t seconds = static_cast<std::uint32_t>(now - start) / 1000;
  return totalBytes / static_cast<std::int64_t>(seconds == 0 ? 1 : seconds);
}

// One five-second line as numbers: the interval's whole seconds, the bytes moved in it and the
// bytes per second that the line shows.
struct IntervalSample {
  std::uint32_t seconds = 0;
  std::int64_t bytes = 0;
  std::int64_t bytesPerSecond = 0;
};

// The timer's sample as numbers; the rules of TakeIntervalSample.
std::optional<IntervalSample> TakeInterval(RunRecord& state, std::uint32_t intervalMs);

// The timer's sample: nothing while no bytes were moved, a first sample only, then the bytes
// per second of the last interval as the line to append to the list. Updates PreviousTotal.
std::optional<std::string> TakeIntervalSample(RunRecord& state, std::uint32_t intervalMs);

}  // namespace disktest
