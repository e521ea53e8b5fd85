/*
 * Checks how two random draws become the offset of a request: the high draw picks a 4 GiB stretch,
 * the low draw a place in it, rounded down to 512 bytes and then pulled back so that the request
 * ends inside the target.
 */
#include "workers/random_offset.h"

#include <gtest/gtest.h>

namespace disktest {
namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t GiB = 1024 * MiB;

struct OffsetCase {
  const char* what;
  std::int64_t size;
  std::int32_t request;
  std::uint32_t highDraw;
  std::uint32_t lowDraw;
  std::int64_t expected;
};

class RequestOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(RequestOffsetTest, FollowsTheDrawsTheAlignmentAndTheEndClamp) {
  const OffsetCase& c = GetParam();
  EXPECT_EQ(RequestOffset(c.size, c.request, c.highDraw, c.lowDraw), c.expected) << c.what;
}

// With 40 KiB, 30000 is rounded down to 29696, and 16384 more bytes would pass 40960, so the
// offset becomes 24576. The clamp comes after the rounding, which is why 40000 - 16384 = 23616 may
// stay unaligned. At exactly 4 or 8 GiB the low half is 0 and must not be used as a divisor.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestOffsetTest,
    ::testing::Values(
        OffsetCase{"64 GiB + 1 MiB: high 346 mod 16, low 130 aligned away", 64 * GiB + MiB,
                   8 * static_cast<std::int32_t>(MiB), 346, 130, 10 * 4 * GiB},
        OffsetCase{"above 4 GiB, below 8 GiB: high is always 0", 4 * GiB + MiB, 65536, 32767, 32767,
                   32256},
        OffsetCase{"low below the low half: 32767 mod 1000 aligned", 4 * GiB + 1000, 512, 0, 32767,
                   512},
        OffsetCase{"below 4 GiB: high 0, low unreduced", MiB, 8192, 32767, 32767, 32256},
        OffsetCase{"below 4 GiB, reaching the end: clamped back", 40 * KiB, 16384, 1, 30000,
                   40 * KiB - 16384},
        OffsetCase{"clamped to an offset that is not a multiple of 512", 40000, 16384, 0, 32767,
                   40000 - 16384},
        OffsetCase{"a request exactly as long as the target starts at 0", 8192, 8192, 7, 5000, 0},
        OffsetCase{"exactly 4 GiB: high 0, low unreduced", 4 * GiB, 65536, 9, 32767, 32256},
        OffsetCase{"exactly 8 GiB: high mod 2, low unreduced", 8 * GiB, 65536, 5, 100, 4 * GiB},
        OffsetCase{"empty target, empty request", 0, 0, 123, 4567, 0}));

}  // namespace
}  // namespace disktest
