#include "core/command_line_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace disktest {
namespace {

struct CommandLineCase {
  const char* line;
  std::int64_t size;
};

class CommandLineSizeTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineSizeTest, ReadsTheSizeAfterTheQuotedProgramPath) {
  EXPECT_EQ(CommandLineSize(GetParam().line), GetParam().size) << "line: " << GetParam().line;
}

constexpr std::int64_t G = std::int64_t{1} << 30;

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSizeTest,
    ::testing::Values(
        // Attended: no line, no quotes, an unclosed quote, nothing or 0 after the path.
        CommandLineCase{"", 0}, CommandLineCase{"disktest /2G", 0},
        CommandLineCase{" \"/usr/bin/disktest\" /2G", 0},
        CommandLineCase{"\"/usr/bin/disktest /2G", 0},
        CommandLineCase{"\"/usr/bin/disktest\"", 0}, CommandLineCase{"\"/usr/bin/disktest\" ", 0},
        CommandLineCase{"\"/usr/bin/disktest\" /0", 0},
        CommandLineCase{"\"/usr/bin/disktest\" 0", 0},
        CommandLineCase{"\"/usr/bin/disktest\" /abc", 0},
        // Blanks and slashes in any mix and number, or none.
        CommandLineCase{"\"/usr/bin/disktest\" /2G", 2 * G},
        CommandLineCase{"\"/usr/bin/disktest\"2G", 2 * G},
        CommandLineCase{"\"/usr/bin/disktest\"/ // /  /2G", 2 * G},
        CommandLineCase{"\"/opt/disk test/disktest\"   2g", 2 * G},
        CommandLineCase{"\"\" /64K", 65536},
        // Only blanks and slashes are stepped over: a dash is the number's sign.
        CommandLineCase{"\"/usr/bin/disktest\" -2G", -2 * G},
        CommandLineCase{"\"/usr/bin/disktest\" /-1G", -G},
        // The unit is the last character of the whole line.
        CommandLineCase{"\"/usr/bin/disktest\" /4G extra", 4},
        CommandLineCase{"\"/usr/bin/disktest\" /4 extra-k", 4096},
        // A tab is not stepped over by the command line, but the number skips it.
        CommandLineCase{"\"/usr/bin/disktest\" \t/4K", 0},
        CommandLineCase{"\"/usr/bin/disktest\"\t4K", 4096}));

TEST(CommandLineSize, NoCommandLineIsAttended) { EXPECT_EQ(CommandLineSize(nullptr), 0); }

// disktest-cli's --size: "/4G" was read as a size text, which gives 0, the whole free space.
TEST(CommandLineSizeArgument, ReadsTheArgumentAsTheCommandLineIsRead) {
  for (const char* argument : {"/4G", "4G", " //4g", "/ / 4G"}) {
    EXPECT_EQ(CommandLineSizeArgument(argument), 4 * G) << argument;
    const std::string line = std::string("\"/usr/bin/disktest\" ") + argument;
    EXPECT_EQ(CommandLineSizeArgument(argument), CommandLineSize(line.c_str())) << argument;
  }
  EXPECT_EQ(CommandLineSizeArgument("/0"), 0);
  EXPECT_EQ(CommandLineSizeArgument("-1G"), -G);
  EXPECT_EQ(CommandLineSizeArgument(nullptr), 0);
}

TEST(CommandLineText, QuotesTheProgramAndJoinsTheRest) {
  const char* argv[] = {"/usr/bin/disktest", "/4G", "x"};
  EXPECT_EQ(CommandLineText(3, argv), "\"/usr/bin/disktest\" /4G x");
}

// Before, a double quote in the path closed the quoted path early and the size was not found.
TEST(CommandLineText, ADoubleQuoteInTheProgramPathCannotHideTheSize) {
  const char* argv[] = {"/opt/a\"b\" /1K/disktest", "/4G"};
  const std::string line = CommandLineText(2, argv);
  EXPECT_EQ(line, "\"/opt/ab /1K/disktest\" /4G");
  EXPECT_EQ(CommandLineSize(line.c_str()), std::int64_t{4} << 30);
}

}  // namespace
}  // namespace disktest
