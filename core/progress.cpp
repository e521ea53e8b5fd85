/*
 * Turns the shared running total into per-interval samples, remembering the last total in
 * PreviousTotal.
 */
#include "core/progress.h"

#include "core/size_text.h"

namespace disktest {

std::optional<IntervalSample> TakeInterval(RunRecord& state, std::uint32_t intervalMs) {
  const std::int64_t total = state.TotalBytes.load();
  if (total == 0) return std::nullopt;
  // Zero doubles as "no sample yet", so the first nonzero total only sets the baseline.
  if (state.PreviousTotal == 0) {
    state.PreviousTotal = total;
    return std::nullopt;
  }
  // 5000 ms gives 5; under 1000 ms counts as 1, which avoids dividing by zero.
  const std::uint32_t seconds = intervalMs / 1000 == 0 ? 1 : intervalMs / 1000;
  const std::int64_t bytes = total - state.PreviousTotal;
  state.PreviousTotal = total;
  return IntervalSample{seconds, bytes, bytes / std::int64_t{seconds}};
}

std::optional<std::string> TakeIntervalSample(RunRecord& state, std::uint32_t intervalMs) {
  const auto sample = TakeInterval(state, intervalMs);
  if (!sample) return std::nullopt;
  return Grouped(sample->bytesPerSecond);
}

}  // namespace disktest
