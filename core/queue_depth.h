// How many blocks a test keeps in flight at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace disktest {

// What an unbuffered write or verify keeps in flight unless told otherwise.
constexpr std::int32_t DefaultQueueDepth = 32;
constexpr std::int32_t QueueDepthMax = 256;
// Blocks in flight hold at most this many bytes together, so that a Stop waits for no more
// than that, and memory stays bounded whatever the block size.
constexpr std::int64_t InFlightBytesMax = std::int64_t{16} << 20;

// The blocks a test keeps in flight: requested (0: defaultDepth) cut to InFlightBytesMax, and
// never fewer than one; one when the test does not queue (a write or a verify through the
// system's cache, which reads ahead and writes back on its own).
std::size_t BlocksInFlight(std::int32_t requested, std::int32_t defaultDepth, bool queued,
                           std::int32_t blockSize);

}  // namespace disktest
