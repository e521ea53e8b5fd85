#include "workers/random_offset.h"

namespace disktest {

std::int64_t RequestOffset(std::int64_t size, std::int32_t requestSize, std::uint32_t highDraw,
                           std::uint32_t lowDraw) {
  const auto highHalf = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) >> 32);
  const auto lowHalf = static_cast<std::uint32_t>(size);
  // A remainder by zero is undefined: a zero half keeps the request near the start of a stretch.
  const std::uint32_t high = highHalf == 0 ? 0 : highDraw % highHalf;
  const std::uint32_t low = lowHalf == 0 ? lowDraw : lowDraw % lowHalf;
  std::int64_t offset = (static_cast<std::int64_t>(high) << 32) + low;
  offset -= offset % RequestAlignment;
  if (offset + requestSize >= size) offset = size - requestSize;
  return offset;
}

}  // namespace disktest
