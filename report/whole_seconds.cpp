#include "report/whole_seconds.h"

#include <limits>

namespace disktest::report {

void KeepWholeSeconds(std::vector<std::int64_t>& bytes, std::vector<std::int64_t>& offsets,
                      std::int64_t elapsedMs) {
  if (elapsedMs <= 0 || bytes.empty()) return;
  // Reports come a little over a second apart: a run that lasted as many seconds as it has
  // samples ended on a whole second.
  const auto samples = static_cast<std::int64_t>(bytes.size());
  if (elapsedMs / 1000 >= samples) return;
  if (bytes.size() > 1) {
    bytes.pop_back();
    if (offsets.size() == bytes.size() + 1) offsets.pop_back();
    return;
  }
  if (bytes.front() <= 0) return;
  // In 128 bits: bytes up to the largest count times 1000 cannot overflow.
  const __int128 perSecond = static_cast<__int128>(bytes.front()) * 1000 / elapsedMs;
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  bytes.front() = perSecond > largest ? largest : static_cast<std::int64_t>(perSecond);
}

}  // namespace disktest::report
