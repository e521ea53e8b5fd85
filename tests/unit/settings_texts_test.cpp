#include "core/settings_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace disktest {
namespace {

// What each box's text gives: the size text's rules, then the low 32 bits.
struct TextCase {
  std::string text;
  std::int32_t blockSize;        // and the request size: the same rule
  std::uint32_t valueIncrement;  // the same bits, unsigned
};

class SettingsFromTextsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SettingsFromTextsTest, ReadsEachBoxByTheWindowsRules) {
  const TextCase& c = GetParam();
  const RunSettings settings =
      SettingsFromTexts({c.text, c.text, c.text, "target", {true, false, true}});
  EXPECT_EQ(settings.BlockSize, c.blockSize);
  EXPECT_EQ(settings.RandomRequestSize, c.blockSize);
  EXPECT_EQ(settings.ValueIncrement, c.valueIncrement);
  EXPECT_EQ(settings.TargetPath, "target");
  EXPECT_EQ(settings.Open, (OpenOptions{true, false, true}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFromTextsTest,
    ::testing::Values(TextCase{"64K", 65536, 65536u}, TextCase{"", 0, 0u},
                      TextCase{"abc", 0, 0u}, TextCase{"-1", -1, 0xFFFFFFFFu},
                      TextCase{"-64K", -65536, 0xFFFF0000u},
                      // 2^31 and more: the low 32 bits.
                      TextCase{"2G", INT32_MIN, 0x80000000u}, TextCase{"4G", 0, 0u},
                      TextCase{"2147483648", 2147483647, 2147483647u},
                      TextCase{"2147483647", 2147483647, 2147483647u},
                      TextCase{"-2147483649", INT32_MIN, 0x80000000u},
                      // Digits beyond the 32-bit range saturate, and the product beyond 64 bits.
                      TextCase{std::string(300, '9'), 2147483647, 2147483647u},
                      TextCase{std::string(300, '9') + "t", -1, 0xFFFFFFFFu},
                      TextCase{"-" + std::string(300, '9') + "t", 0, 0u},
                      TextCase{"8M(快速基准)8m", 8388608, 8388608u},
                      TextCase{"  +3k", 3072, 3072u}));

TEST(SettingsFromTexts, CarriesTheCycle) {
  CycleSettings cycle;
  cycle.SizeLimit = 777;
  cycle.RestartWhenNothingChecked = false;
  const RunSettings settings = SettingsFromTexts({}, cycle);
  EXPECT_EQ(settings.Cycle.SizeLimit, 777);
  EXPECT_FALSE(settings.Cycle.RestartWhenNothingChecked);
}

// A box of bytes cuts a text after its limit, even inside a character.
struct CutCase {
  std::string text;
  std::int32_t blockSize;
};

class CutInBytesTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutInBytesTest, CutsEachSettingsTextAfter511Bytes) {
  const CutCase& c = GetParam();
  const SettingsTexts cut = CutInBytes({c.text, c.text, c.text, c.text, {}});
  const std::size_t settingsBytes = std::min(c.text.size(), SettingsTextMax);
  EXPECT_EQ(cut.blockSize, c.text.substr(0, settingsBytes));
  EXPECT_EQ(cut.valueIncrement, cut.blockSize);
  EXPECT_EQ(cut.requestSize, cut.blockSize);
  EXPECT_EQ(cut.target, c.text.substr(0, TargetPathMax));
  EXPECT_EQ(SettingsFromTexts(cut).BlockSize, c.blockSize);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutInBytesTest,
    ::testing::Values(CutCase{"2" + std::string(509, ' ') + "kX", 2048},
                      CutCase{"2" + std::string(510, ' ') + "k", 2},
                      CutCase{"2" + std::string(508, ' ') + "k", 2048},
                      // The unit after a character split by the cut is lost.
                      CutCase{"2" + std::string(508, ' ') + "字k", 2},
                      CutCase{"2" + std::string(506, ' ') + "字k", 2048},
                      CutCase{std::string(600, '7'), 2147483647}));

}  // namespace
}  // namespace disktest
