// The settings of a test the window starts: its boxes' texts cut in characters and read by the
// window's rules.
#include "shell/window_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "window_harness.h"

namespace disktest {
namespace {

using testing::WindowTest;

class WindowSettingsTest : public WindowTest {};

TEST_F(WindowSettingsTest, TheBoxesGiveTheSettings) {
  TFm_DT& window = CreateWindow();
  // setEditText() replaces the text without selecting an item, so the settings must come from the
  // text and not from the list index.
  window.Rand_ReqSize.setEditText(QString::fromUtf8("32M(充分基准)32m"));
  window.KUB_BuffSize.setEditText("4K");
  window.RW_Value_Add.setEditText("-1");
  window.NO_BUFFERING.setChecked(true);
  const RunSettings settings = shell::SettingsOf(window);
  // The number and its unit decide: 32M gives 33554432, and the rest of the caption, including the
  // second 32m, changes nothing.
  EXPECT_EQ(settings.RandomRequestSize, 32 * 1024 * 1024);
  EXPECT_EQ(settings.BlockSize, 4096);
  // The increment is an unsigned 32-bit value, so -1 wraps to its largest.
  EXPECT_EQ(settings.ValueIncrement, 0xFFFFFFFFu);
  EXPECT_EQ(settings.TargetPath, R"(\\.\PHYSICALDRIVE2)");
  EXPECT_EQ(settings.Open, (OpenOptions{true, false, false}));
}

// maxChars counts whole characters, neither bytes nor UTF-16 units: 😀 takes four bytes in UTF-8
// and two units in UTF-16, yet a limit of 1 keeps it complete.
struct CutCase {
  const char* text;  // UTF-8
  std::size_t maxChars;
  const char* cut;
};

class CutInCharacters : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutInCharacters, KeepsWholeCharacters) {
  const CutCase& c = GetParam();
  EXPECT_EQ(shell::CutInCharacters(QString::fromUtf8(c.text), c.maxChars), c.cut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutInCharacters,
    ::testing::Values(CutCase{"32M(充分基准)32m", 511, "32M(充分基准)32m"},
                      CutCase{"32M(充分基准)32m", 6, "32M(充分"},  // six, none of them split
                      CutCase{"😀😀x", 1, "😀"}, CutCase{"😀😀x", 2, "😀😀"},
                      CutCase{"abc", 0, ""}, CutCase{"", 5, ""}));

// Where a box of bytes would split a character, the window's box of characters keeps it and the
// unit after it.
struct BoxCase {
  std::string blockText;
  std::int32_t blockSize;
};

class BlockSizeBox : public WindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BlockSizeBox, IsCutAfter511Characters) {
  TFm_DT& window = CreateWindow();
  window.KUB_BuffSize.setEditText(QString::fromStdString(GetParam().blockText));
  EXPECT_EQ(shell::SettingsOf(window).BlockSize, GetParam().blockSize);
}

// The unit k shows where the cut falls. "2", 509 spaces and k make 511 characters, so k survives
// and gives 2048; with 字 in front of it k is the 512th, is lost, and leaves 2. The long runs of
// nines pin the results for numbers beyond 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockSizeBox,
    ::testing::Values(BoxCase{"2" + std::string(509, ' ') + "kX", 2048},
                      BoxCase{"2" + std::string(508, ' ') + "字kX", 2048},
                      BoxCase{"2" + std::string(508, ' ') + "😀kX", 2048},
                      BoxCase{"2" + std::string(509, ' ') + "字k", 2},
                      BoxCase{std::string(300, '9'), 2147483647},
                      BoxCase{"-" + std::string(300, '9') + "k", 0}));

TEST_F(WindowSettingsTest, TheTargetIsCutAfter255Characters) {
  TFm_DT& window = CreateWindow();
  // 254 letters and 字 are exactly 255 characters but 257 bytes, so a limit counted in bytes would
  // fail here.
  const std::string name = std::string(254, 'n') + "字";
  window.File_cbox.setEditText(QString::fromStdString(name + "-beyond"));
  EXPECT_EQ(shell::SettingsOf(window).TargetPath, name);
}

}  // namespace
}  // namespace disktest
