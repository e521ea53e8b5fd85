/*
 * Checks that the command table, the help text and the option parser agree. The tests loop over
 * Commands(), so a new entry is covered without a change here.
 */
#include "cli/command_table.h"

#include <gtest/gtest.h>

#include <string>

namespace disktest::cli {
namespace {

TEST(CommandTable, EachCommandRunsExactlyOneThing) {
  for (const CommandEntry& command : Commands()) {
    const int ways = (command.worker != nullptr) + (command.procedure != nullptr) +
                     (command.standalone != nullptr);
    EXPECT_EQ(ways, 1) << command.name;
    // Compares addresses, so two entries sharing a name would fail: the lookup can return only one
    // of them.
    EXPECT_EQ(FindCommand(command.name), &command) << command.name;
  }
  EXPECT_EQ(FindCommand("nope"), nullptr);
}

TEST(CommandTable, TheHelpListsEveryCommandWithItsLine) {
  const char* argv[] = {"disktest-cli", "--help"};
  ::testing::internal::CaptureStdout();
  const ParsedOptions parsed = ParseOptions(2, argv);
  const std::string help = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.exitStatus, 0);
  for (const CommandEntry& command : Commands()) {
    EXPECT_NE(help.find(std::string(command.name)), std::string::npos) << command.name;
    // Looks for the first 40 characters only, so a line break further on in the help does not
    // matter.
    EXPECT_NE(help.find(std::string(command.help.substr(0, 40))), std::string::npos)
        << command.name;
  }
}

TEST(CommandTable, TheOptionsAcceptEveryTestCommandOfTheTable) {
  for (const CommandEntry& command : Commands()) {
    if (command.standalone != nullptr) continue;
    // The copy gives argv a terminated string that lives until the parsing is over.
    const std::string name(command.name);
    const char* argv[] = {"disktest-cli", name.c_str(), "--size", "1M"};
    const ParsedOptions parsed = ParseOptions(4, argv);
    ASSERT_TRUE(parsed.options) << name;
    EXPECT_EQ(parsed.options->command, name);
  }
}

}  // namespace
}  // namespace disktest::cli
