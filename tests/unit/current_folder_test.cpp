/*
 * Checks the current folder and file lookups against real directories. Constructing a ScratchDir
 * moves the process into it, so relative names below land there.
 */
#include "platform/current_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scratch_dir.h"

namespace platform {
namespace {

using disktest::testing::ScratchDir;

TEST(CurrentFolder, IsThePathMovedInto) {
  ScratchDir dir;
  EXPECT_EQ(CurrentFolder(), dir.Path().string());
}

TEST(CurrentFolder, LongerThanAFirstGuessIsStillWhole) {
  ScratchDir dir;
  std::filesystem::path deep = dir.Path();
  const std::string part(200, 'd');
  // Each step adds 201 characters. Folders are made and entered one name at a time, since the
  // system refuses a path this long in a single call.
  while (deep.string().size() < 9000) {
    deep /= part;
    ASSERT_EQ(::mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(part.c_str()), 0);
  }
  EXPECT_EQ(CurrentFolder(), deep.string());
}

TEST(CurrentFolder, NoneOnceTheFolderIsRemoved) {
  ScratchDir dir;
  std::filesystem::create_directory("gone");
  ASSERT_EQ(::chdir("gone"), 0);
  // Needs the full path, as a relative "gone" would be looked up inside itself.
  std::filesystem::remove(dir.Path() / "gone");
  EXPECT_EQ(CurrentFolder(), std::nullopt);
}

TEST(FileExists, AFileIsAndAFolderIsNot) {
  ScratchDir dir;
  std::filesystem::create_directory("Chkfl.txt");
  EXPECT_FALSE(FileExists("Chkfl.txt"));
  std::ofstream("other") << "";
  EXPECT_TRUE(FileExists("other"));
  EXPECT_TRUE(FileExists((dir.Path() / "other").string()));
  EXPECT_FALSE(FileExists("missing"));
}

}  // namespace
}  // namespace platform
