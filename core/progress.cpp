#include "progress.h"

#include "size_text.h"

namespace disktest {

std::optional<std::string> TakeIntervalSample(TestState& state, std::uint32_t intervalMs) {
  const std::int64_t total = state.TotalBytes.load();
  if (total == 0) return std::nullopt;
  if (state.PreviousTotal == 0) {
    state.PreviousTotal = total;
    return std::nullopt;
  }
  const std::uint32_t seconds = intervalMs / 1000 == 0 ? 1 : intervalMs / 1000;
  std::string line = Grouped((total - state.PreviousTotal) / std::int64_t{seconds});
  state.PreviousTotal = total;
  return line;
}

}  // namespace disktest
