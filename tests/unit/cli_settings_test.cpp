/*
 * Checks how command line options become the settings of a run. The first two tests fill
 * CliOptions directly, to pin the defaults and the length limits of the texts. The last one sends
 * argument lists through ParseOptions and SettingsOf, as the place of the pattern depends on the
 * command and on its options together.
 */
#include "cli/cli_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // A negative number wraps around in the unsigned 32-bit increment, so -1 becomes 0xFFFFFFFF.
  options.increment = "-1";
  // The k is byte 511 and the X byte 512. The cut keeps the k as the last character, which makes 2
  // x 1024 = 2048.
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

// Only write and verify put their pattern over the target, and only when it is named; past the
// system's cache where each block is whole pages.
TEST(CliSettings, TheNamedTargetOfWriteAndVerifyIsWhereThePatternGoes) {
  struct Case {
    std::vector<const char*> args;
    PatternPlace pattern;
    bool unbuffered;
  };
  // 8K is two pages of 4096 bytes and goes past the cache; 6K is one and a half and 1000 is less
  // than one, so both stay buffered. A target given to random or check does not move the pattern.
  const std::vector<Case> cases = {
      {{"write", "--target", "/dev/loop7", "--destructive"}, PatternPlace::Device, true},
      {{"verify", "--target", "/dev/loop7"}, PatternPlace::Device, true},
      {{"verify", "--target", "/dev/loop7", "--block", "8K"}, PatternPlace::Device, true},
      {{"verify", "--target", "/dev/loop7", "--block", "1000"}, PatternPlace::Device, false},
      {{"verify", "--target", "/dev/loop7", "--block", "6K"}, PatternPlace::Device, false},
      {{"write"}, PatternPlace::CheckFile, false},
      {{"verify", "--block", "1M"}, PatternPlace::CheckFile, false},
      {{"random", "--target", "/dev/loop7"}, PatternPlace::CheckFile, false},
      {{"check", "--target", "/dev/loop7"}, PatternPlace::CheckFile, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"disktest-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ParsedOptions parsed = ParseOptions(static_cast<int>(argv.size()), argv.data());
    // Has to stop the test on failure, because the options are dereferenced next.
    ASSERT_TRUE(parsed.options) << c.args[0];
    const RunSettings settings = SettingsOf(*parsed.options);
    EXPECT_EQ(settings.Pattern, c.pattern) << c.args.size() << " " << c.args[0];
    EXPECT_EQ(settings.Open.unbuffered, c.unbuffered) << c.args.size() << " " << c.args[0];
  }
}

}  // namespace
}  // namespace disktest::cli
