/*
 * Exercises a counting semaphore that processes share by name, whose count is the number of posts
 * its open handles hold, each post a file in one folder. Creating or releasing adds posts to a
 * handle, waiting takes one back, and closing gives up the rest. The fixture points the
 * process-wide folder at a scratch directory, so the tests can look at the files, plant others and
 * change the folder's permissions. Success and refusal are told apart by the last error, which is
 * read right after each call.
 */
#include "platform/named_semaphore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win_api.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::ScratchDir;

class NamedSemaphore : public ::testing::Test {
 protected:
  NamedSemaphore() { win::SetSemaphoreFolder(dir_.Path()); }
  // The folder setting outlives the test, so it is undone here, before dir_ is destroyed and the
  // directory goes.
  ~NamedSemaphore() override { win::SetSemaphoreFolder(""); }

  // The count, found by a release of one that is taken back at once; -1 when it is refused.
  static win::LONG CountOf(win::HANDLE semaphore) {
    // A release reports the count from before its own post. With 1 held, it answers 1, and the
    // wait then takes the extra post back, so asking changes nothing.
    win::LONG previous = -1;
    const bool accepted = win::ReleaseSemaphore(semaphore, 1, &previous);
    // A refused post is held all the same.
    EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
    return accepted ? previous : -1;
  }

  // Members are built before the constructor's body and destroyed after the destructor's, so the
  // directory exists for as long as the setting names it.
  ScratchDir dir_;
};

TEST_F(NamedSemaphore, EachHandlesPostsCountUntilItClosesOrTakesThemBack) {
  const win::HANDLE first = win::CreateSemaphoreA(nullptr, 1, 3, "Counted");
  ASSERT_NE(first, 0);
  // A handle comes back whether the semaphore was made or merely opened; the last error is what
  // tells the two apart.
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  EXPECT_EQ(CountOf(first), 1);

  // Opening it again keeps its count, whatever the opener asks for.
  const win::HANDLE second = win::CreateSemaphoreA(nullptr, 2, 3, "Counted");
  ASSERT_NE(second, 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  win::LONG previous = -1;
  // The count goes from 1 to 2: one post is the first handle's and one the second's. Closing the
  // first leaves 1.
  EXPECT_TRUE(win::ReleaseSemaphore(second, 1, &previous));
  EXPECT_EQ(previous, 1);

  EXPECT_TRUE(win::CloseHandle(first));
  EXPECT_EQ(CountOf(second), 1) << "the first handle's post went with it";
  EXPECT_TRUE(win::CloseHandle(second));

  // With every handle closed the name starts afresh, so the new initial count of 0 and maximum of
  // 2 apply.
  const win::HANDLE again = win::CreateSemaphoreA(nullptr, 0, 2, "Counted");
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS) << "no post was left";
  EXPECT_EQ(CountOf(again), 0);
  EXPECT_EQ(win::WaitForSingleObject(again, 0), win::WAIT_TIMEOUT);
  win::CloseHandle(again);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path())) << "a post's file was left behind";
}

TEST_F(NamedSemaphore, ReleasesPastTheMaximumAreRefusedYetHeldUntilTakenBack) {
  const win::HANDLE semaphore = win::CreateSemaphoreA(nullptr, 0, 2, "Capped");
  ASSERT_NE(semaphore, 0);
  win::LONG previous = -1;
  EXPECT_TRUE(win::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(win::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 1);
  // A value that no count can have shows that a refused release leaves the caller's variable
  // alone.
  previous = -7;
  EXPECT_FALSE(win::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(win::GetLastError(), win::ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(previous, -7);
  // Three posts are held; the count shows the maximum until one of them is taken back.
  const win::HANDLE other = win::CreateSemaphoreA(nullptr, 0, 2, "Capped");
  EXPECT_EQ(CountOf(other), -1) << "the count is at its maximum";
  // The handle holds three posts, and each wait takes one back. At 3 and 2 another post is still
  // refused; at 1 it is accepted and the count reads 1.
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
  EXPECT_EQ(CountOf(other), -1) << "two posts are still held";
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
  EXPECT_EQ(CountOf(other), 1);
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_TIMEOUT);
  // With a time to wait the answer is the same, since nobody posts meanwhile.
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 30), win::WAIT_TIMEOUT);
  EXPECT_FALSE(win::ReleaseSemaphore(semaphore, 3, nullptr)) << "0 + 3 passes the maximum";
  // Releasing nothing is a bad argument, not a way to ask for the count.
  EXPECT_FALSE(win::ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  win::CloseHandle(semaphore);
  EXPECT_EQ(CountOf(other), 0) << "closing the handle took its posts back";
  win::CloseHandle(other);
}

TEST_F(NamedSemaphore, BadArgumentsAndHandlesAreRefused) {
  struct Counts {
    win::LONG initial;
    win::LONG maximum;
    const char* name;
  };
  // The initial count must lie between 0 and the maximum, the maximum must be at least 1, and a
  // name is required: each row breaks one of these.
  for (const Counts& c : {Counts{-1, 2, "A"}, Counts{3, 2, "A"}, Counts{0, 0, "A"},
                          Counts{0, -1, "A"}, Counts{0, 2, nullptr}, Counts{0, 2, ""}}) {
    EXPECT_EQ(win::CreateSemaphoreA(nullptr, c.initial, c.maximum, c.name), 0);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(win::ReleaseSemaphore(12345, 1, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_EQ(win::WaitForSingleObject(12345, 0), win::WAIT_FAILED);
  std::ofstream("plain.txt") << "x";
  const win::HANDLE file = win::CreateFileA("plain.txt", win::GENERIC_READ, 0, nullptr,
                                            win::OPEN_EXISTING, 0, 0);
  ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
  // The handle is valid but belongs to a file, so the kind of object has to be checked as well as
  // the number.
  EXPECT_EQ(win::WaitForSingleObject(file, 0), win::WAIT_FAILED);
  EXPECT_FALSE(win::ReleaseSemaphore(file, 1, nullptr));
  win::CloseHandle(file);
}

TEST_F(NamedSemaphore, NamesAreKeptApartWhateverTheirCharacters) {
  // Chosen to collide under careless encoding: escaping only the slash would turn "a/b" into
  // "a%2Fb", ".." is a folder's parent, and the last three differ only by a prefix or by case.
  const char* names[] = {"a/b", "a%2Fb", "..", "Global\\QX_DiskTest_Semap", "QX_DiskTest_Semap",
                         "qx_disktest_semap"};
  // All stay open until the loop is done; closed one by one, a name could never meet an earlier
  // one.
  std::vector<win::HANDLE> handles;
  for (const char* name : names) {
    handles.push_back(win::CreateSemaphoreA(nullptr, 1, 5, name));
    ASSERT_NE(handles.back(), 0) << name;
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS) << name << " met another name";
  }
  for (const win::HANDLE handle : handles) win::CloseHandle(handle);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().parent_path(), dir_.Path()) << "a name reached another folder";
  }
}

TEST_F(NamedSemaphore, APostsFileIsReadableByAllAndNoFolderIsFollowedThroughALink) {
  const win::HANDLE semaphore = win::CreateSemaphoreA(nullptr, 1, 2, "Shared");
  ASSERT_NE(semaphore, 0);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    struct stat info {};
    // lstat does not follow links, so a link standing in for a post would fail the check for a
    // regular file.
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "other users must see the post";
    ++files;
  }
  // One post, one file: the initial count of 1 makes exactly one.
  EXPECT_EQ(files, 1);
  win::CloseHandle(semaphore);

  std::filesystem::create_directory(dir_.Path() / "real");
  std::filesystem::create_directory_symlink(dir_.Path() / "real", dir_.Path() / "linked");
  win::SetSemaphoreFolder((dir_.Path() / "linked").string());
  // The folder is refused because its last part is a link, though what it leads to is a proper
  // directory; nothing may be written there either.
  EXPECT_EQ(win::CreateSemaphoreA(nullptr, 0, 2, "Linked"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path() / "real"));
}

TEST_F(NamedSemaphore, AFolderOthersMayWriteToIsUsedOnlyWhenSticky) {
  const auto open = dir_.Path() / "open";
  std::filesystem::create_directory(open);
  // The mode is set apart from the creation because the umask would take bits away from it.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  win::SetSemaphoreFolder(open.string());
  EXPECT_EQ(win::CreateSemaphoreA(nullptr, 0, 2, "Open"), 0) << "anyone could remove a post";
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  // With the sticky bit, only a file's owner, the folder's owner or root may remove or rename an
  // entry, so a post can't be taken away by just anyone.
  ASSERT_EQ(::chmod(open.c_str(), 01777), 0);
  const win::HANDLE semaphore = win::CreateSemaphoreA(nullptr, 0, 2, "Open");
  EXPECT_NE(semaphore, 0);
  win::CloseHandle(semaphore);
}

// Before, the count lived in a file that any holder could write and that a crashed holder
// never took its count back from.
TEST_F(NamedSemaphore, WhatOthersWriteInTheFolderCannotLowerTheCount) {
  const win::HANDLE holder = win::CreateSemaphoreA(nullptr, 1, 2, "Planted");
  ASSERT_NE(holder, 0);
  // Truncating keeps each post's file in place and changes only its contents, so a count of 1
  // afterwards shows that the contents play no part.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    std::ofstream(entry.path(), std::ios::trunc) << "garbage count -5";
  }
  // These two names look like posts of this semaphore, yet no handle holds them: the count must
  // stay 1 and not become 3.
  std::ofstream(dir_.Path() / "disktest-sem-Planted#post-unlocked") << "";
  std::filesystem::create_symlink("/dev/null", dir_.Path() / "disktest-sem-Planted#post-link");
  const win::HANDLE other = win::CreateSemaphoreA(nullptr, 0, 2, "Planted");
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(CountOf(other), 1);
  win::CloseHandle(other);
  win::CloseHandle(holder);
}

// Stands outside the fixture, which would already have chosen a folder.
TEST(SemaphoreFolder, IsTheMachinesUnlessATestNamesOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  ScratchDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  // Whoever runs the tests may have set this variable, so the expected folder follows it when it
  // holds a name.
  const char* testFolder = std::getenv(win::TestSemaphoreFolderVariable);
  EXPECT_EQ(win::SemaphoreFolder(), testFolder != nullptr && *testFolder != '\0'
                                        ? std::string(testFolder)
                                        : std::string("/dev/shm"))
      << "the session's runtime directory plays no part";
  // A folder set by a call goes before both the variable and the default.
  win::SetSemaphoreFolder("/chosen/by/a/test");
  EXPECT_EQ(win::SemaphoreFolder(), "/chosen/by/a/test");
  win::SetSemaphoreFolder("");
  // A variable that was unset must be removed again, since an empty one is not the same.
  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", saved, 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace disktest
