/*
 * Checks both directions between sizes and text: ParseSizeText turns a typed size into bytes, and
 * FormatGrouped writes a number with commas into an area the caller owns. The tables concentrate
 * on the edges, where digits or products leave their range and where odd characters stand around
 * the number.
 */
#include "core/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace disktest {
namespace {

struct ParseCase {
  std::string text;
  std::int64_t expected;
};

class ParseSizeTextTest : public ::testing::TestWithParam<ParseCase> {};

// The number and the unit are read independently, so the text between them does not matter:
// "32M(充分基准)32m" takes 32 from the front and m from the end, giving 32 x 1048576 = 33554432. A
// trailing space hides the unit, so "64K " is 64.
TEST_P(ParseSizeTextTest, ReadsNumberFromFrontAndUnitFromLastCharacter) {
  EXPECT_EQ(ParseSizeText(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Saturation happens in two steps, the digits to 32 bits and then the product to 64. 8388608 is
// 2^23, so with t it would be 2^63, one more than the largest value, while -8388608t is exactly
// the smallest.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseSizeTextTest,
    ::testing::Values(
        ParseCase{"", 0}, ParseCase{"64K", 65536}, ParseCase{"4K", 4096},
        ParseCase{"8M", 8388608}, ParseCase{"32M(充分基准)32m", 33554432},
        ParseCase{"8M(快速基准)8m", 8388608}, ParseCase{"1", 1}, ParseCase{"0", 0},
        ParseCase{"2G", 2147483648}, ParseCase{"1t", 1099511627776}, ParseCase{"abc", 0},
        ParseCase{"k", 0}, ParseCase{"  12m", 12582912}, ParseCase{"-1k", -1024},
        ParseCase{"12x", 12}, ParseCase{"64K ", 64}, ParseCase{"5 G", 5368709120},
        ParseCase{"\t\n\v\f\r7", 7}, ParseCase{"+3k", 3072}, ParseCase{"+-3", 0},
        ParseCase{"64k", 65536}, ParseCase{"1T", 1099511627776},
        // Beyond the 32-bit number: saturated to it.
        ParseCase{"2147483647", 2147483647}, ParseCase{"2147483648", 2147483647},
        ParseCase{"99999999999999999999999999", 2147483647},
        ParseCase{"-2147483648", -2147483648LL}, ParseCase{"-2147483649", -2147483648LL},
        ParseCase{"-99999999999999999999k", -2147483648LL * 1024},
        // Beyond the 64-bit product: saturated to it.
        ParseCase{"8388607t", 8388607LL << 40}, ParseCase{"8388608t", int64Max},
        ParseCase{"-8388608t", int64Min}, ParseCase{"-8388609t", int64Min},
        ParseCase{"2147483647t", int64Max}));

// The view ends at "12k" although the string goes on. Looking beyond it would find Z as the last
// character and lose the unit.
TEST(ParseSizeTextTest, ReadsOnlyUpToTheViewEvenWithoutTerminator) {
  const std::string text = "12kXYZ";
  EXPECT_EQ(ParseSizeText(std::string_view(text).substr(0, 3)), 12288);
}

TEST(ParseSizeTextTest, TakesHighBytesAsCharactersNotUnits) {
  EXPECT_EQ(ParseSizeText("7\xC3\x8B"), 7);
  EXPECT_EQ(ParseSizeText(std::string(1000, '9')), 2147483647);
}

struct GroupedCase {
  std::int64_t value;
  const char* expected;
};

class FormatGroupedTest : public ::testing::TestWithParam<GroupedCase> {};

TEST_P(FormatGroupedTest, PutsACommaBeforeEachGroupOfThree) {
  GroupedText area;
  // The filler shows a missing terminator: EXPECT_STREQ would read on into the # characters.
  area.fill('#');
  EXPECT_STREQ(FormatGrouped(GetParam().value, area.data()), GetParam().expected);
  // The result must be the start of the caller's area, so the text cannot be left standing at its
  // far end.
  EXPECT_EQ(FormatGrouped(GetParam().value, area.data()), area.data());
}

// The sign is no digit and gets no comma after it. The smallest value has no positive counterpart
// in 64 bits, so it cannot simply be negated before formatting.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatGroupedTest,
    ::testing::Values(GroupedCase{0, "0"}, GroupedCase{7, "7"}, GroupedCase{999, "999"},
                      GroupedCase{1000, "1,000"}, GroupedCase{1001, "1,001"},
                      GroupedCase{65536, "65,536"}, GroupedCase{1000000, "1,000,000"},
                      GroupedCase{1000123, "1,000,123"}, GroupedCase{100000, "100,000"},
                      GroupedCase{int64Max, "9,223,372,036,854,775,807"},
                      GroupedCase{-1, "-1"}, GroupedCase{-1024, "-1,024"},
                      GroupedCase{int64Min, "-9,223,372,036,854,775,808"}));

}  // namespace
}  // namespace disktest
