// The platform layer's file calls on real files.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "direct_io_probe.h"
#include "platform/win_api.h"
#include "scratch_dir.h"

namespace win {
namespace {

using disktest::testing::ScratchDir;

// Both rights are the default, so an opening in these tests fails on a file that may only be read
// unless the test asks for less.
constexpr DWORD readWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Fixes the sharing, security and template arguments, so a test states only the name and what
// differs. The handle comes back unchecked, and the caller must close it.
HANDLE Open(const char* name, DWORD disposition, DWORD flags = 0, DWORD access = readWrite) {
  return CreateFileA(name, access, shareAll, nullptr, disposition, flags, 0);
}

TEST(CreateFileA, OpenExistingNeverCreatesAndCreateAlwaysTruncates) {
  ScratchDir dir;
  // GetLastError is read straight after the failed call, before another call can replace it.
  EXPECT_EQ(Open("missing", OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists("missing"));

  std::ofstream("file") << "0123456789";
  // The file holds ten bytes here, so a size of 0 shows that CREATE_ALWAYS emptied it instead of
  // merely opening it.
  const HANDLE file = Open("file", CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, 0);
  EXPECT_TRUE(CloseHandle(file));
  // A handle is spent once closed: closing it again must fail with an error and not reach whatever
  // else may be open.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(CreateFileA, AFileWithoutWriteBitsIsReadOnlyEvenForRoot) {
  ScratchDir dir;
  std::ofstream("locked") << "keep";
  ::chmod("locked", 0444);
  // The kernel lets root open a 0444 file for writing, so under root this passes only if the layer
  // looks at the write bits itself.
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
    EXPECT_EQ(Open("locked", disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // All four bytes of "keep" are left: CREATE_ALWAYS was refused before it could truncate.
  EXPECT_EQ(std::filesystem::file_size("locked"), 4u);
  // Asking for reading alone needs no write bit, so the same file opens.
  const HANDLE reader = Open("locked", OPEN_EXISTING, 0, GENERIC_READ);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
}

TEST(CreateFileA, CreatingNeverFollowsALinkAndADirectoryIsRefused) {
  ScratchDir dir;
  std::ofstream("target") << "keep";
  std::filesystem::create_symlink("target", "link");
  // The link's target exists, so following it would have truncated "keep"; the size of 4 below
  // shows that it was left alone.
  EXPECT_EQ(Open("link", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::filesystem::file_size("target"), 4u);
  std::filesystem::create_directory("folder");
  // A directory is there but can't be opened as a file, so the error is access denied and not file
  // not found.
  EXPECT_EQ(Open("folder", OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open("", OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

TEST(ReadFile, MeetingTheEndIsSuccessWithTheBytesThereWereAndSeeksWork) {
  ScratchDir dir;
  std::ofstream("data") << "abcdefghij";
  const HANDLE file = Open("data", OPEN_EXISTING);
  char buffer[32] = {};
  // Neither read below can give 99, so a call that left the count unset would show.
  DWORD read = 99;
  LARGE_INTEGER position;
  // From 6 in a file of 10 bytes, 4 are left, though the read asks for 32.
  ASSERT_TRUE(SetFilePointerEx(file, {6}, &position, FILE_BEGIN));
  EXPECT_EQ(position.QuadPart, 6);
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 4u);
  // The text ends properly only because the buffer was zeroed: the read stores four bytes and no
  // terminator.
  EXPECT_STREQ(buffer, "ghij");
  // The position is now 10, the end. That is a success with a count of 0, so callers must tell the
  // end by the count and not by a failure.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(SetFilePointerEx(file, {-512}, nullptr, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // A seek past the end is allowed: 10 + 1 gives 11.
  ASSERT_TRUE(SetFilePointerEx(file, {1} , &position, FILE_END));
  EXPECT_EQ(position.QuadPart, 11);
  CloseHandle(file);
}

// Files keep their position in the handle and transfer at it; the position must follow every
// seek, read and write as the system's own would.
// A file written through the cache is written back and its pages dropped, so the next read
// comes from the disk; a file in memory has no disk beneath its pages, and says so.
TEST(DropCachedPages, LeavesNoPageOfAFileOnDiskAndNamesAFileInMemory) {
  ScratchDir dir;
  struct statfs here {};
  ASSERT_EQ(::statfs(".", &here), 0);
  // On tmpfs the first half could not expect Dropped, since no disk lies beneath the pages.
  if (here.f_type == TMPFS_MAGIC) GTEST_SKIP() << "the temporary folder is in memory";
  const HANDLE file = Open("cached", CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string data(1 << 20, 'x');
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
  // Nothing is flushed before this call. Linux drops only clean pages, so Dropped means that the
  // call saw to the writing back itself.
  EXPECT_EQ(DropCachedPages(file), CachedPages::Dropped);
  EXPECT_TRUE(FlushFileBuffers(file));
  EXPECT_TRUE(CloseHandle(file));

  // The half on disk has already run by now; only the half in memory is skipped.
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // The relative name "cached" must now lead into /dev/shm, or the second half would test the disk
  // again.
  ScratchDir memory("/dev/shm");
  const HANDLE inMemory = Open("cached", CREATE_ALWAYS);
  ASSERT_NE(inMemory, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteFile(inMemory, data.data(), 4096, &written, nullptr));
  EXPECT_EQ(DropCachedPages(inMemory), CachedPages::MemoryFileSystem);
  EXPECT_TRUE(CloseHandle(inMemory));
}

// Traced: "abcd" leaves the position at 4, and one back is 3. "XY" replaces the d and ends at 5.
// Two past that end is 7, where "Z" leaves a hole at 5 and 6 and moves the position to 8.
TEST(SetFilePointerEx, ThePositionFollowsSeeksReadsAndWrites) {
  ScratchDir dir;
  const HANDLE file = Open("data", CREATE_ALWAYS);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "abcd", 4, &done, nullptr));
  LARGE_INTEGER position;
  ASSERT_TRUE(SetFilePointerEx(file, {-1}, &position, FILE_CURRENT));
  EXPECT_EQ(position.QuadPart, 3);
  ASSERT_TRUE(WriteFile(file, "XY", 2, &done, nullptr));
  ASSERT_TRUE(SetFilePointerEx(file, {2}, nullptr, FILE_END));
  ASSERT_TRUE(WriteFile(file, "Z", 1, &done, nullptr));
  ASSERT_TRUE(SetFilePointerEx(file, {0}, &position, FILE_CURRENT));
  EXPECT_EQ(position.QuadPart, 8);
  // 8 - 9 is -1, before the start of the file.
  EXPECT_FALSE(SetFilePointerEx(file, {-9}, nullptr, FILE_CURRENT));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // 8 + INT64_MAX does not fit in 64 signed bits; the sum must be refused, not wrapped round to a
  // negative position.
  EXPECT_FALSE(SetFilePointerEx(file, {INT64_MAX}, nullptr, FILE_CURRENT));
  ASSERT_TRUE(SetFilePointerEx(file, {1}, nullptr, FILE_BEGIN));
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  // The length of 7 is spelled out because the hole's two zero bytes would otherwise end the
  // literal early.
  EXPECT_EQ(std::string(buffer, done), std::string("bcXY\0\0Z", 7));
  CloseHandle(file);
}

// A pipe has no position to keep: it reads and writes at the system's.
TEST(ReadFile, APipeReadsWhatWasWrittenToIt) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // Opened for both reading and writing, a FIFO does not wait for a peer on Linux, and this one
  // handle serves as both ends.
  const HANDLE pipe = Open("pipe", OPEN_EXISTING);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(pipe, "hello", 5, &done, nullptr));
  // The size is exactly what was written. The handle is itself a writer, so the pipe never comes
  // to an end, and asking for more could wait for ever.
  char buffer[5] = {};
  ASSERT_TRUE(ReadFile(pipe, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "hello");
  CloseHandle(pipe);
}

TEST(ReadFile, UnbufferedReadsNeedAnAlignedBufferAndSizeOrFail) {
  ScratchDir dir;
  {
    const HANDLE file = Open("direct", CREATE_ALWAYS);
    std::string data(8192, 'x');
    DWORD written;
    ASSERT_TRUE(WriteFile(file, data.data(), 8192, &written, nullptr));
    CloseHandle(file);
  }
  // Not every file system takes unbuffered openings; the probe's text is empty when this folder's
  // does, and is the reason for skipping otherwise.
  if (const std::string problem = disktest::testing::NoUnbufferedOpenIn(dir.Path());
      !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  const HANDLE file = Open("direct", OPEN_EXISTING, FILE_FLAG_NO_BUFFERING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "the unbuffered open failed where the kernel takes one";
  void* memory = nullptr;
  // Twice the length read, so that the read from one byte further on still fits in the memory.
  ASSERT_EQ(::posix_memalign(&memory, 4096, 8192), 0);
  // Memory from posix_memalign is given back with free; the owner does so even when an assertion
  // leaves the test early.
  std::unique_ptr<char, decltype(&std::free)> aligned(static_cast<char*>(memory), &std::free);
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file, aligned.get(), 4096, &read, nullptr));
  EXPECT_EQ(read, 4096u);
  // The position is 4096 and 4096 bytes remain, so the buffer's address is the one thing out of
  // line.
  EXPECT_FALSE(ReadFile(file, aligned.get() + 1, 4096, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(file);
}

}  // namespace
}  // namespace win
