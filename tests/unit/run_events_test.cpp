/*
 * Pins the exact text of the line that DamageLine makes from a damaged block: two offsets in
 * decimal with grouped digits, each followed by its value in hex.
 */
#include "core/run_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace disktest {
namespace {

struct LineCase {
  DamagedBlock block;
  std::string expected;
};

class DamageLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DamageLineTest, GroupsTheOffsetsAndShowsTheValuesInEightHexDigits) {
  EXPECT_EQ(DamageLine(GetParam().block), GetParam().expected);
}

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// Short values are padded, so 0xABCDEF shows as 00ABCDEF. The two rows at 65536 differ in their
// class alone and expect the same line. The last row sits three below the largest 64-bit offset,
// where the grouping has to cope with 19 digits.
INSTANTIATE_TEST_SUITE_P(
    Table, DamageLineTest,
    ::testing::Values(
        LineCase{{0, 1, 0, 0, DamageClass::Zeroed}, "FileBuff Error At: 0(00000001) 0(00000000)"},
        LineCase{{4096, 2, 4100, 0xFFFFFFFF, DamageClass::Erased},
                 "FileBuff Error At: 4,096(00000002) 4,100(FFFFFFFF)"},
        LineCase{{65536, 0xABCDEF, 65544, 0x21, DamageClass::Overwritten},
                 "FileBuff Error At: 65,536(00ABCDEF) 65,544(00000021)"},
        // The class is the verdict's; the line is as it always was, whatever the class.
        LineCase{{65536, 0xABCDEF, 65544, 0x21, DamageClass::Unreadable},
                 "FileBuff Error At: 65,536(00ABCDEF) 65,544(00000021)"},
        LineCase{{int64Max - 3, 7, int64Max - 3, 8, DamageClass::Changed},
                 "FileBuff Error At: 9,223,372,036,854,775,804(00000007) "
                 "9,223,372,036,854,775,804(00000008)"}));

}  // namespace
}  // namespace disktest
