// The tool's own file writing on real files, with what a hostile user leaves at the name.
#include "platform/host/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_contents.h"
#include "scratch_dir.h"
#include "shared_folder.h"

namespace linux_host {
namespace {

namespace fs = std::filesystem;
using disktest::testing::FileContents;
using disktest::testing::ScratchDir;
using Kind = FileReplacementFailure::Kind;

// The names in folder, sorted: no temporary file may stay behind.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is read in no fixed order, so two listings can be compared only once sorted.
  std::sort(names.begin(), names.end());
  return names;
}

// One thing that may stand at the name before the write, with the outcome expected for it.
struct StandingCase {
  const char* what;
  // Makes what stands at "out" in the shared folder; "secret" beside it stands in for a file
  // such as /etc/shadow.
  std::function<void(const fs::path& folder)> plant;
  std::optional<Kind> refused;  // none: the file is written
};

class WhatStandsAtTheName : public ::testing::TestWithParam<StandingCase> {};

// Before, a link planted at a picture's name had its target overwritten, also as root in /tmp.
TEST_P(WhatStandsAtTheName, IsReplacedOnlyWhenAbsentOrAPlainFileOfTheUser) {
  ScratchDir dir;
  const fs::path folder = dir.Path() / "shared";
  disktest::testing::MakeSharedFolder(folder);
  // The secret lies outside the shared folder, so it does not show up in NamesIn, and the plants
  // reach it through the folder's parent.
  std::ofstream(dir.Path() / "secret") << "root:secret";
  ::chmod((dir.Path() / "secret").c_str(), 0600);
  GetParam().plant(folder);
  // Taken after planting, so that a refused write can be held against the folder as the plant left
  // it.
  const std::vector<std::string> before = NamesIn(folder);

  const auto failure = ReplaceFile(folder / "out", "new contents");
  // Checked for every row, whether the write is refused or done: nothing standing at the name may
  // lead the new contents into this file.
  EXPECT_EQ(FileContents(dir.Path() / "secret"), "root:secret") << GetParam().what;
  if (!GetParam().refused) {
    EXPECT_FALSE(failure) << GetParam().what << ": " << DescribeFailure(*failure);
    EXPECT_EQ(FileContents(folder / "out"), "new contents");
    // symlink_status looks at the name itself. A plain status would follow a link and accept one
    // that leads to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "out")));
  } else {
    // The result holds a value on failure and none on success. The assertion stops here when it is
    // empty, before the next line reads its kind.
    ASSERT_TRUE(failure) << GetParam().what;
    EXPECT_EQ(failure->kind, *GetParam().refused) << GetParam().what;
    EXPECT_EQ(NamesIn(folder), before) << "the name is left as it was, no temporary file";
  }
  // Names with a leading dot are how a temporary file would show. This also covers the written
  // rows, where the listing is not compared with the one before.
  std::vector<std::string> after = NamesIn(folder);
  EXPECT_EQ(std::count_if(after.begin(), after.end(),
                          [](const std::string& name) { return name.front() == '.'; }),
            0);
}

// A name that is absent, or a plain file of the user, is replaced; links, folders and FIFOs are
// refused by their type, and another user's file by its owner. Opening a FIFO for writing would
// also wait until something reads from it, so its type has to be known first.
INSTANTIATE_TEST_SUITE_P(
    Table, WhatStandsAtTheName,
    ::testing::Values(
        StandingCase{"nothing", [](const fs::path&) {}, std::nullopt},
        StandingCase{"a file of the user",
                     [](const fs::path& f) { std::ofstream(f / "out") << "old contents"; },
                     std::nullopt},
        // Renamed over, the name is replaced and the other name keeps what it held.
        StandingCase{"a second name of the secret",
                     [](const fs::path& f) {
                       fs::create_hard_link(f.parent_path() / "secret", f / "out");
                     },
                     std::nullopt},
        StandingCase{"a link to the secret planted by another user",
                     [](const fs::path& f) {
                       ASSERT_TRUE(disktest::testing::PlantLink(f.parent_path() / "secret",
                                                                f / "out"));
                     },
                     Kind::NotARegularFile},
        StandingCase{"a link to a name not yet there",
                     [](const fs::path& f) {
                       // The target does not exist, so a check that follows the link would take
                       // the name for free, and creating the file would then make "new" in its
                       // place.
                       ASSERT_TRUE(
                           disktest::testing::PlantLink(f.parent_path() / "new", f / "out"));
                     },
                     Kind::NotARegularFile},
        StandingCase{"a folder", [](const fs::path& f) { fs::create_directory(f / "out"); },
                     Kind::NotARegularFile},
        StandingCase{"a FIFO", [](const fs::path& f) { ::mkfifo((f / "out").c_str(), 0666); },
                     Kind::NotARegularFile},
        StandingCase{"a file of another user",
                     [](const fs::path& f) {
                       std::ofstream(f / "out") << "theirs";
                       if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
                       ASSERT_EQ(::chown((f / "out").c_str(), 65534, 65534), 0);
                     },
                     Kind::OwnedByAnother}),
    [](const ::testing::TestParamInfo<StandingCase>& info) {
      // Test names may hold only letters, digits and underscores, and the descriptions have
      // spaces, so the row's index names the case; the description appears in the failure
      // messages.
      return "Case" + std::to_string(info.index);
    });

TEST(ReplaceFile, ALinkPlantedAtTheNameIsNotCreatedThrough) {
  ScratchDir dir;
  // The same dangling link, this time made by the user in an ordinary folder: it is refused there
  // too, so the rule does not hang on who planted it.
  fs::create_symlink(dir.Path() / "new", dir.Path() / "out");
  EXPECT_TRUE(ReplaceFile(dir.Path() / "out", "x"));
  EXPECT_FALSE(fs::exists(dir.Path() / "new"));
}

TEST(ReplaceFile, AFailureSaysTheSystemsReasonAndTheModeIsKept) {
  ScratchDir dir;
  // The folder "no" is absent, so the failure comes from the system and not from what stands at
  // the name, and its text is the system's own.
  const auto missing = ReplaceFile(dir.Path() / "no" / "out", "x");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind, Kind::System);
  EXPECT_EQ(DescribeFailure(*missing), "No such file or directory");

  ASSERT_FALSE(ReplaceFile(dir.Path() / "unit", "text", {0644, true}));
  // The mask keeps the nine permission bits, which must be exactly 0644: read and write for the
  // owner, read for group and others.
  EXPECT_EQ(fs::status(dir.Path() / "unit").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

}  // namespace
}  // namespace linux_host
