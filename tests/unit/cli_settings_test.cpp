#include "cli/cli_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace disktest::cli {
namespace {

TEST(CliSettings, TheOptionsDefaultsAreTheWindowsPresets) {
  const RunSettings settings = SettingsOf(CliOptions{});
  EXPECT_EQ(settings.BlockSize, 65536);
  EXPECT_EQ(settings.ValueIncrement, 1u);
  EXPECT_EQ(settings.RandomRequestSize, 8388608);
  EXPECT_EQ(settings.TargetPath, R"(\\.\PHYSICALDRIVE2)");
  EXPECT_EQ(settings.Open, OpenOptions{});
}

TEST(CliSettings, TheOptionsAreCutInBytesAndCarryTheCheckBoxes) {
  CliOptions options;
  // 512 bytes, the last character split by the cut: its unit is lost.
  options.block = "2" + std::string(508, ' ') + "字k";
  options.increment = "-1";
  options.request = "2" + std::string(509, ' ') + "kX";
  options.target = std::string(300, 't');
  options.unbuffered = true;
  options.writeThrough = true;
  const RunSettings settings = SettingsOf(options);
  EXPECT_EQ(settings.BlockSize, 2);
  EXPECT_EQ(settings.ValueIncrement, 0xFFFFFFFFu);
  EXPECT_EQ(settings.RandomRequestSize, 2048);
  EXPECT_EQ(settings.TargetPath, std::string(255, 't'));
  EXPECT_EQ(settings.Open, (OpenOptions{true, true, false}));
}

}  // namespace
}  // namespace disktest::cli
