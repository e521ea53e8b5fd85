/*
 * Works out a test's queue depth from its settings and block size.
 */
#include "core/queue_depth.h"

#include <algorithm>

namespace disktest {

std::size_t BlocksInFlight(std::int32_t requested, std::int32_t defaultDepth, bool queued,
                           std::int32_t blockSize) {
  if (!queued || blockSize <= 0) return 1;
  const std::int64_t depth = requested > 0 ? requested : defaultDepth;
  // Blocks of 1 MiB allow 16; one of 32 MiB divides to 0, raised to 1.
  const std::int64_t fitting = std::max<std::int64_t>(1, InFlightBytesMax / blockSize);
  return static_cast<std::size_t>(std::clamp<std::int64_t>(std::min(depth, fitting), 1,
                                                           QueueDepthMax));
}

}  // namespace disktest
