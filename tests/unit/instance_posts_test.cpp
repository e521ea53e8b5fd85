/*
 * Checks a count that several owners share under one name, kept as files in a folder. An owner's
 * posts are held until it takes them back or is destroyed, and a post past the maximum is refused
 * yet still held. Most tests go through NamedPosts: Opened gives an owner, OpenFailure the reason
 * there is none, and CountOf reads the count by posting once and taking that post back. Such a
 * reading includes the owner's own posts and gives -1 at the maximum. The later tests turn to the
 * folder: who may write to it, what others leave in it and which one a host chooses.
 */
#include "platform/instance_posts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/linux/linux_host.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using platform::InstancePosts;
using platform::PostsError;
using testing::ScratchDir;
using namespace std::chrono_literals;

// The count before a post, or -1 when the post was refused for passing the maximum; the error
// kind is checked.
std::int32_t Posted(InstancePosts& posts, std::int32_t count = 1) {
  // Post answers with the count before it, so the first post under an unused name gives 0 and not
  // 1.
  const platform::PostResult result = posts.Post(count);
  if (const auto* previous = std::get_if<std::int32_t>(&result)) return *previous;
  EXPECT_EQ(std::get<PostsError>(result).kind, PostsError::Kind::TooManyPosts);
  return -1;
}

// Tests may point folder_ at another folder before they open anything; dir_ stays the scratch
// folder around it.
class NamedPosts : public ::testing::Test {
 protected:
  // The posts of name in folder_, which must open: a failure is told, and ends the test by the
  // exception of the variant.
  InstancePosts Opened(std::string_view name, std::int32_t maximum,
                       std::int32_t firstPosts = 0) const {
    platform::PostsOpening opening = InstancePosts::Open({folder_}, name, maximum, firstPosts);
    if (const auto* error = std::get_if<PostsError>(&opening)) {
      ADD_FAILURE() << name << " did not open: error kind " << static_cast<int>(error->kind)
                    << ", errno " << error->systemError;
    }
    return std::get<InstancePosts>(std::move(opening));
  }

  // Why name did not open in folder_, or none when it did.
  std::optional<PostsError::Kind> OpenFailure(std::string_view name, std::int32_t maximum,
                                              std::int32_t firstPosts = 0) const {
    const platform::PostsOpening opening =
        InstancePosts::Open({folder_}, name, maximum, firstPosts);
    // Posts that did open are gone again when this returns, because the opening is local. A call
    // that succeeds leaves no owner behind.
    if (const auto* error = std::get_if<PostsError>(&opening)) return error->kind;
    return std::nullopt;
  }

  // The count, found by a post that is taken back at once; -1 when it is refused.
  static std::int32_t CountOf(InstancePosts& posts) {
    // With one post held out of a maximum of three, this post makes two and answers 1, and taking
    // it back leaves one again.
    const std::int32_t count = Posted(posts);
    // A refused post is held all the same.
    EXPECT_TRUE(posts.TakeBack());
    return count;
  }

  ScratchDir dir_;
  std::string folder_ = dir_.Path().string();
};

TEST_F(NamedPosts, EachOwnersPostsCountUntilItGoesOrTakesThemBack) {
  // Held in an optional so that reset() can end an owner in the middle of the test.
  std::optional<InstancePosts> first = Opened("Counted", 3, 1);
  EXPECT_FALSE(first->Existed());
  EXPECT_EQ(CountOf(*first), 1);

  // Opening them again keeps their count, whatever the opener asks for.
  std::optional<InstancePosts> second = Opened("Counted", 3, 2);
  EXPECT_TRUE(second->Existed());
  // The answer is 1, from the first owner's post: the two posts the second asked for at its
  // opening were not made. This post is kept, and it is the one still counted once the first owner
  // is gone.
  EXPECT_EQ(Posted(*second), 1);

  first.reset();
  EXPECT_EQ(CountOf(*second), 1) << "the first owner's post went with it";
  second.reset();

  // With the last owner gone the name starts afresh, here with a maximum of 2 instead of 3.
  InstancePosts again = Opened("Counted", 2);
  EXPECT_FALSE(again.Existed()) << "no post was left";
  EXPECT_EQ(CountOf(again), 0);
  EXPECT_FALSE(again.TakeBack());
  {
    // Moved into a block of its own so that the owner is destroyed before the folder is looked at.
    const InstancePosts gone = std::move(again);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path())) << "a post's file was left behind";
}

TEST_F(NamedPosts, PostsPastTheMaximumAreRefusedYetHeldUntilTakenBack) {
  std::optional<InstancePosts> posts = Opened("Capped", 2);
  EXPECT_EQ(Posted(*posts), 0);
  EXPECT_EQ(Posted(*posts), 1);
  EXPECT_EQ(Posted(*posts), -1);
  // Three posts are held; the count shows the maximum until one of them is taken back.
  InstancePosts other = Opened("Capped", 2);
  // The post made for this reading would be a fourth, so it is refused, and CountOf takes it back.
  // The three others stay as they were.
  EXPECT_EQ(CountOf(other), -1) << "the count is at its maximum";
  EXPECT_TRUE(posts->TakeBack());
  EXPECT_EQ(CountOf(other), -1) << "two posts are still held";
  EXPECT_TRUE(posts->TakeBack());
  EXPECT_EQ(CountOf(other), 1);
  EXPECT_TRUE(posts->TakeBack());
  EXPECT_FALSE(posts->TakeBack());
  // Waiting makes no difference to an owner that holds no post.
  EXPECT_FALSE(posts->TakeBack(30ms));
  EXPECT_EQ(Posted(*posts, 3), -1) << "0 + 3 passes the maximum";
  const platform::PostResult none = posts->Post(0);
  ASSERT_TRUE(std::holds_alternative<PostsError>(none));
  EXPECT_EQ(std::get<PostsError>(none).kind, PostsError::Kind::BadArguments);
  // The three refused posts of the line above are still held here, while the post of 0 was turned
  // down as a bad argument. Only the owner's end brings the count back to 0.
  posts.reset();
  EXPECT_EQ(CountOf(other), 0) << "the owner's going took its posts back";
}

TEST_F(NamedPosts, BadArgumentsAndMovedAwayPostsAreRefused) {
  struct Counts {
    std::int32_t first;
    std::int32_t maximum;
    const char* name;
  };
  // In turn: fewer than no first posts, more first posts than the maximum, a maximum of zero, a
  // negative maximum and an empty name.
  for (const Counts& c : {Counts{-1, 2, "A"}, Counts{3, 2, "A"}, Counts{0, 0, "A"},
                          Counts{0, -1, "A"}, Counts{0, 2, ""}}) {
    EXPECT_EQ(OpenFailure(c.name, c.maximum, c.first), PostsError::Kind::BadArguments)
        << c.first << " of " << c.maximum << " for '" << c.name << "'";
  }
  const platform::PostsOpening nowhere = InstancePosts::Open({}, "A", 2);
  ASSERT_TRUE(std::holds_alternative<PostsError>(nowhere)) << "posts in no folder";
  EXPECT_EQ(std::get<PostsError>(nowhere).kind, PostsError::Kind::BadArguments);
  InstancePosts posts = Opened("Moved", 2);
  const InstancePosts taker = std::move(posts);
  // The posts now belong to taker. The object left behind must answer with an error instead of
  // reaching for them.
  const platform::PostResult post = posts.Post();  // NOLINT(bugprone-use-after-move)
  ASSERT_TRUE(std::holds_alternative<PostsError>(post));
  EXPECT_EQ(std::get<PostsError>(post).kind, PostsError::Kind::BadArguments);
  EXPECT_FALSE(posts.TakeBack());  // NOLINT(bugprone-use-after-move)
}

TEST_F(NamedPosts, NamesAreKeptApartWhateverTheirCharacters) {
  // "a/b" and "a%2Fb" would meet if a slash were escaped but the percent sign were not. ".." must
  // not lead out of the folder, and the last two names differ only in case.
  const char* names[] = {"a/b", "a%2Fb", "..", "Global\\QX_DiskTest_Semap", "QX_DiskTest_Semap",
                         "qx_disktest_semap"};
  std::vector<InstancePosts> owners;
  for (const char* name : names) {
    // Each owner starts with one post and stays alive in the vector, so a later name that falls
    // together with an earlier one shows as Existed().
    owners.push_back(Opened(name, 5, 1));
    EXPECT_FALSE(owners.back().Existed()) << name << " met another name";
  }
  owners.clear();
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().parent_path(), dir_.Path()) << "a name reached another folder";
  }
}

TEST_F(NamedPosts, APostsFileIsReadableByAllAndNoFolderIsFollowedThroughALink) {
  {
    const InstancePosts posts = Opened("Shared", 2, 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      struct stat info {};
      // lstat does not follow links, so a link in place of the post's file would fail the check
      // for a regular file.
      ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(info.st_mode & 0777, 0644u) << "other users must see the post";
      ++files;
    }
    EXPECT_EQ(files, 1);
  }

  std::filesystem::create_directory(dir_.Path() / "real");
  std::filesystem::create_directory_symlink(dir_.Path() / "real", dir_.Path() / "linked");
  folder_ = (dir_.Path() / "linked").string();
  // The link leads to a usable folder, yet opening must fail, and the folder behind it must stay
  // empty.
  EXPECT_EQ(OpenFailure("Linked", 2), PostsError::Kind::System);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path() / "real"));
}

TEST_F(NamedPosts, AFolderOthersMayWriteToIsUsedOnlyWhenSticky) {
  const auto open = dir_.Path() / "open";
  std::filesystem::create_directory(open);
  // Set by chmod because the mode given at creation is cut down by the process's umask.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  folder_ = open.string();
  EXPECT_EQ(OpenFailure("Open", 2), PostsError::Kind::UnsafeFolder)
      << "anyone could remove a post";
  // In a sticky folder a user without privileges may remove just their own files, unless the
  // folder is theirs, so others cannot take a post away.
  ASSERT_EQ(::chmod(open.c_str(), 01777), 0);
  EXPECT_EQ(OpenFailure("Open", 2), std::nullopt);
}

// Before, the count lived in a file that any holder could write and that a crashed holder
// never took its count back from.
TEST_F(NamedPosts, WhatOthersWriteInTheFolderCannotLowerTheCount) {
  const InstancePosts holder = Opened("Planted", 2, 1);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    // Overwrites the file of a post that is still held. The count must come from the post being
    // held and not from what its file says.
    std::ofstream(entry.path(), std::ios::trunc) << "garbage count -5";
  }
  // This file and the link below are named like posts but no owner holds them, so neither may add
  // to the count: it stays 1.
  std::ofstream(dir_.Path() / "disktest-sem-Planted#post-unlocked") << "";
  std::filesystem::create_symlink("/dev/null", dir_.Path() / "disktest-sem-Planted#post-link");
  InstancePosts other = Opened("Planted", 2);
  EXPECT_TRUE(other.Existed());
  EXPECT_EQ(CountOf(other), 1);
}

TEST(PostsFolder, IsTheMachinesUnlessATestNamesOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // A real, writable folder, so that it would be a usable choice if the session's variable were
  // looked at.
  ScratchDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  // The test folder's variable wins when it is set and not empty; otherwise the machine's folder
  // is /dev/shm. The test works out the same choice, so it passes with or without the variable.
  const char* testFolder = std::getenv(platform::TestPostsFolderVariable);
  const std::string machines =
      testFolder != nullptr && *testFolder != '\0' ? testFolder : "/dev/shm";
  EXPECT_EQ(platform::MachinePostsFolders().front(), machines)
      << "the session's runtime directory plays no part";
  EXPECT_EQ(linux_host::LinuxHost().InstancePostsFolders().front(), machines);
  // Folders given to a host replace the machine's instead of being added to them.
  EXPECT_EQ(linux_host::LinuxHost({.postsFolders = {"/chosen/by/a/test"}}).InstancePostsFolders(),
            std::vector<std::string>{"/chosen/by/a/test"});
  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", saved, 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace disktest
