#include "named_semaphore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scratch_dir.h"
#include "win_api.h"

namespace disktest {
namespace {

using testing::ScratchDir;

class NamedSemaphore : public ::testing::Test {
 protected:
  NamedSemaphore() { win::SetSemaphoreFolder(dir_.Path()); }
  ~NamedSemaphore() override { win::SetSemaphoreFolder(""); }

  // The count, found by a release of one that is taken back at once.
  static win::LONG CountOf(win::HANDLE semaphore) {
    win::LONG previous = -1;
    if (!win::ReleaseSemaphore(semaphore, 1, &previous)) return -1;
    EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
    return previous;
  }

  ScratchDir dir_;
};

TEST_F(NamedSemaphore, TheCreatorsCountsHoldUntilTheLastHandleCloses) {
  const win::HANDLE first = win::CreateSemaphoreA(nullptr, 1, 3, "Counted");
  ASSERT_NE(first, 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  EXPECT_EQ(CountOf(first), 1);

  // Opening it again keeps its count and maximum, whatever the opener asks for.
  const win::HANDLE second = win::CreateSemaphoreA(nullptr, 0, 1, "Counted");
  ASSERT_NE(second, 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  win::LONG previous = -1;
  EXPECT_TRUE(win::ReleaseSemaphore(second, 1, &previous));
  EXPECT_EQ(previous, 1);

  EXPECT_TRUE(win::CloseHandle(first));
  EXPECT_EQ(CountOf(second), 2) << "a handle left open keeps the semaphore";
  EXPECT_TRUE(win::CloseHandle(second));

  const win::HANDLE again = win::CreateSemaphoreA(nullptr, 0, 2, "Counted");
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS) << "the last close removed it";
  EXPECT_EQ(CountOf(again), 0);
  win::CloseHandle(again);
}

TEST_F(NamedSemaphore, ReleasesPastTheMaximumAreRefusedAndLeaveTheCount) {
  const win::HANDLE semaphore = win::CreateSemaphoreA(nullptr, 0, 2, "Capped");
  ASSERT_NE(semaphore, 0);
  win::LONG previous = -1;
  EXPECT_TRUE(win::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(win::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 1);
  previous = -7;
  EXPECT_FALSE(win::ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(win::GetLastError(), win::ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(previous, -7);
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
  EXPECT_FALSE(win::ReleaseSemaphore(semaphore, 2, nullptr)) << "1 + 2 passes the maximum";
  EXPECT_TRUE(win::ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_OBJECT_0);
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 0), win::WAIT_TIMEOUT);
  EXPECT_EQ(win::WaitForSingleObject(semaphore, 30), win::WAIT_TIMEOUT);
  EXPECT_FALSE(win::ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  win::CloseHandle(semaphore);
}

TEST_F(NamedSemaphore, BadArgumentsAndHandlesAreRefused) {
  struct Counts {
    win::LONG initial;
    win::LONG maximum;
    const char* name;
  };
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
  EXPECT_EQ(win::WaitForSingleObject(file, 0), win::WAIT_FAILED);
  EXPECT_FALSE(win::ReleaseSemaphore(file, 1, nullptr));
  win::CloseHandle(file);
}

TEST_F(NamedSemaphore, NamesAreKeptApartWhateverTheirCharacters) {
  const char* names[] = {"a/b", "a%2Fb", "..", "Global\\QX_DiskTest_Semap", "QX_DiskTest_Semap",
                         "qx_disktest_semap"};
  std::vector<win::HANDLE> handles;
  for (const char* name : names) {
    handles.push_back(win::CreateSemaphoreA(nullptr, 0, 5, name));
    ASSERT_NE(handles.back(), 0) << name;
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS) << name << " met another name";
  }
  for (const win::HANDLE handle : handles) win::CloseHandle(handle);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().parent_path(), dir_.Path()) << "a name reached another folder";
  }
}

TEST_F(NamedSemaphore, ItsFileIsPrivateAndNeverFollowedThroughALink) {
  const win::HANDLE semaphore = win::CreateSemaphoreA(nullptr, 0, 2, "Private");
  ASSERT_NE(semaphore, 0);
  const std::string prefix = "disktest-" + std::to_string(::geteuid()) + "-sem-";
  struct stat info {};
  ASSERT_EQ(::stat((dir_.Path() / (prefix + "Private")).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  win::CloseHandle(semaphore);

  std::ofstream("victim") << "keep";
  std::filesystem::create_symlink(dir_.Path() / "victim", dir_.Path() / (prefix + "Linked"));
  EXPECT_EQ(win::CreateSemaphoreA(nullptr, 0, 2, "Linked"), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_CANT_RESOLVE_FILENAME);
  std::ifstream victim("victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
}

TEST_F(NamedSemaphore, AFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const auto path = dir_.Path() / ("disktest-0-sem-Foreign");
  std::ofstream(path) << "";
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(win::CreateSemaphoreA(nullptr, 0, 2, "Foreign"), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
}

TEST(SemaphoreFolder, IsTheUsersRuntimeDirectoryElseDevShm) {
  ScratchDir dir;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string original = saved != nullptr ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  EXPECT_EQ(win::SemaphoreFolder(), dir.Path().string());
  ::setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
  EXPECT_EQ(win::SemaphoreFolder(), "/dev/shm");
  ::setenv("XDG_RUNTIME_DIR", (dir.Path() / "missing").c_str(), 1);
  EXPECT_EQ(win::SemaphoreFolder(), "/dev/shm");
  win::SetSemaphoreFolder("/chosen/by/a/test");
  EXPECT_EQ(win::SemaphoreFolder(), "/chosen/by/a/test");
  win::SetSemaphoreFolder("");
  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", original.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace disktest
