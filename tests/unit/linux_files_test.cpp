// The platform layer's Windows-style calls that are not the host's: error texts and the
// process's facts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/command_line_size.h"
#include "platform/win_api.h"
#include "scratch_dir.h"

namespace win {
namespace {

using disktest::testing::ScratchDir;

TEST(FormatMessageA, GivesTheLayersTextOrNothing) {
  char* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      FORMAT_MESSAGE_FROM_SYSTEM;
  ASSERT_GT(FormatMessageA(flags, nullptr, ERROR_NOT_ALL_ASSIGNED, LANG_USER_DEFAULT,
                           reinterpret_cast<char*>(&text), 0, nullptr),
            0u);
  EXPECT_STREQ(text, "Not all privileges or groups referenced are assigned to the caller.\r\n");
  LocalFree(text);
  text = nullptr;
  EXPECT_EQ(FormatMessageA(flags, nullptr, 0xDEADBEEF, LANG_USER_DEFAULT,
                           reinterpret_cast<char*>(&text), 0, nullptr),
            0u);
  EXPECT_EQ(text, nullptr);
}

TEST(ProcessFacts, CommandLineQuotesTheProgramAndJoinsTheRest) {
  const char* argv[] = {"/usr/bin/disktest", "/4G", "x"};
  SetCommandLine(3, argv);
  EXPECT_STREQ(GetCommandLineA(), "\"/usr/bin/disktest\" /4G x");
  ScratchDir dir;
  char buffer[4096];
  ASSERT_GT(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
  EXPECT_EQ(std::filesystem::path(buffer), dir.Path());
  EXPECT_EQ(GetCurrentDirectoryA(2, buffer), dir.Path().string().size() + 1);
  std::filesystem::create_directory("Chkfl.txt");
  EXPECT_FALSE(FileExists("Chkfl.txt"));
  std::ofstream("other") << "";
  EXPECT_TRUE(FileExists("other"));
}

// Before, a double quote in the path closed the quoted path early and the size was not found.
TEST(ProcessFacts, ADoubleQuoteInTheProgramPathCannotHideTheSize) {
  const char* argv[] = {"/opt/a\"b\" /1K/disktest", "/4G"};
  SetCommandLine(2, argv);
  EXPECT_STREQ(GetCommandLineA(), "\"/opt/ab /1K/disktest\" /4G");
  EXPECT_EQ(disktest::CommandLineSize(GetCommandLineA()), std::int64_t{4} << 30);
}

}  // namespace
}  // namespace win
