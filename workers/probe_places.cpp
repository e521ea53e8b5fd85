/*
 * Computes block numbers from sizes alone, keeping no state: places to test, a run for the flood,
 * points that narrow a gap and candidate periods.
 */
#include "workers/probe_places.h"

#include <algorithm>

namespace disktest {

std::vector<std::int64_t> SpreadBlocks(std::int64_t blocks) {
  std::vector<std::int64_t> places;
  if (blocks <= 0) return places;
  places.push_back(0);
  for (std::int64_t power = 1; power < blocks && power > 0; power *= 2) places.push_back(power);
  for (std::int64_t place = 1; place < ProbeEvenPlaces; ++place) {
    // Without overflow for any size: blocks / n * place + the rest's share.
    places.push_back(blocks / ProbeEvenPlaces * place +
                     blocks % ProbeEvenPlaces * place / ProbeEvenPlaces);
  }
  places.push_back(blocks - 1);
  // Small devices repeat places, and unique drops only adjacent equals, so sorting comes first;
  // one block gives just 0.
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

std::int64_t FloodStart(std::int64_t count, std::int64_t blocks) {
  std::int64_t power = 1;
  while (power <= count + 1) power *= 2;
  // The run ends before the next power of two: count 64 gives power 128 and blocks 129 to 192,
  // which needs at least 386 blocks.
  const std::int64_t start = power + 1;
  return start + count <= blocks / 2 ? start : -1;
}

std::vector<std::int64_t> PointsBetween(std::int64_t low, std::int64_t high, std::int64_t count) {
  std::vector<std::int64_t> points;
  const std::int64_t inside = high - low - 1;
  if (inside <= 0 || count <= 0) return points;
  if (inside <= count) {
    for (std::int64_t point = low + 1; point < high; ++point) points.push_back(point);
    return points;
  }
  // The i-th of count points splits the gap into count + 1 parts, without overflow.
  const std::int64_t gap = high - low;
  // The gap exceeds count + 1 here, so points stay distinct: low 0, high 10, count 3 gives 2, 5,
  // 7.
  for (std::int64_t i = 1; i <= count; ++i) {
    points.push_back(low + gap / (count + 1) * i + gap % (count + 1) * i / (count + 1));
  }
  return points;
}

std::vector<std::int64_t> Divisors(std::int64_t value) {
  std::vector<std::int64_t> low;
  std::vector<std::int64_t> high;
  for (std::int64_t d = 1; d <= value / d; ++d) {
    if (value % d != 0) continue;
    low.push_back(d);
    // A square root is kept once: 36 gives 1, 2, 3, 4, 6, then high reversed, 9, 12, 18, 36.
    if (d != value / d) high.push_back(value / d);
  }
  low.insert(low.end(), high.rbegin(), high.rend());
  return low;
}

}  // namespace disktest
