/*
 * Turns the places a probe found bad into sorted, distinct block numbers, and those numbers into
 * text with one to a line.
 */
#include "cli/probe_bad_blocks.h"

#include <algorithm>

namespace disktest::cli {

std::vector<std::int64_t> BadBlockNumbers(const std::vector<ProbePlace>& places,
                                          std::int64_t unit) {
  std::vector<std::int64_t> numbers;
  for (const ProbePlace& place : places) {
    if (place.found.finding == ProbeFinding::Good || place.length <= 0) continue;
    // Both ends round down, so a partly touched block counts: offset 6144, length 4096 and unit
    // 4096 give blocks 1 and 2.
    const std::int64_t last = (place.offset + place.length - 1) / unit;
    for (std::int64_t number = place.offset / unit; number <= last; ++number) {
      numbers.push_back(number);
    }
  }
  // Two places can share a block, and std::unique drops only neighbouring equals, so the sort has
  // to come first.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::string BadBlockListText(const std::vector<std::int64_t>& numbers) {
  std::string text;
  for (const std::int64_t number : numbers) text += std::to_string(number) + "\n";
  return text;
}

}  // namespace disktest::cli
