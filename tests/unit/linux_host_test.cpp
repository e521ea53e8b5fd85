// The Linux host's files on real files.
#include "platform/linux/linux_host.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "direct_io_probe.h"
#include "scratch_dir.h"

namespace linux_host {
namespace {

using disktest::testing::ScratchDir;
using platform::CheckFileOpening;
using platform::ErrorKind;

// A view, not a copy: the text must outlive the call that uses it. The size is the caller's, so a
// literal's closing zero stays out unless counted.
std::span<std::byte> Bytes(char* text, std::size_t size) {
  return {reinterpret_cast<std::byte*>(text), size};
}
// Chosen for literals and const strings, which are only written from; the overload above serves
// buffers that a read fills.
std::span<const std::byte> Bytes(const char* text, std::size_t size) {
  return {reinterpret_cast<const std::byte*>(text), size};
}

TEST(OpenCheckFile, AnExistingOneIsNeverCreatedAndANewOneTruncates) {
  ScratchDir dir;
  LinuxHost host;
  const auto missing = host.OpenCheckFile("missing", CheckFileOpening::Existing, {});
  // The result must be known to be a failure before its Error() is read, hence an assertion and
  // not an expectation.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().kind, ErrorKind::FileNotFound);
  EXPECT_FALSE(std::filesystem::exists("missing"));

  std::ofstream("file") << "0123456789";
  auto file = host.OpenCheckFile("file", CheckFileOpening::CreateOrTruncate, {});
  ASSERT_TRUE(file);
  // The star opens the result and the arrow goes through the pointer in it, so this is only valid
  // after the assertion above.
  const auto size = (*file)->Size();
  ASSERT_TRUE(size);
  // Ten bytes were there, so 0 shows that the opening truncated.
  EXPECT_EQ(*size, 0);
}

TEST(OpenCheckFile, AFileWithoutWriteBitsIsRefusedEvenForRoot) {
  ScratchDir dir;
  LinuxHost host;
  std::ofstream("locked") << "keep";
  ::chmod("locked", 0444);
  // Permission bits do not stop root in the kernel, so the host has to refuse by the mode it
  // finds.
  for (CheckFileOpening how : {CheckFileOpening::Existing, CheckFileOpening::CreateOrTruncate}) {
    const auto file = host.OpenCheckFile("locked", how, {});
    ASSERT_FALSE(file);
    EXPECT_EQ(file.Error().kind, ErrorKind::AccessDenied);
  }
  // The refused CreateOrTruncate must not have emptied the file on its way to failing.
  EXPECT_EQ(std::filesystem::file_size("locked"), 4u);
  // A target is held to the same rule as a check file: no write bit, no opening.
  const auto target = host.OpenTarget("locked", {});
  ASSERT_FALSE(target);
  EXPECT_EQ(target.Error().kind, ErrorKind::AccessDenied);
}

TEST(OpenCheckFile, CreatingNeverFollowsALinkAndAFolderOrNoNameIsRefused) {
  ScratchDir dir;
  LinuxHost host;
  std::ofstream("target") << "keep";
  std::filesystem::create_symlink("target", "link");
  // An opening through the link would have cut "target" to nothing; its four bytes are counted
  // next.
  EXPECT_FALSE(host.OpenCheckFile("link", CheckFileOpening::CreateOrTruncate, {}));
  EXPECT_EQ(std::filesystem::file_size("target"), 4u);
  std::filesystem::create_directory("folder");
  // The three refusals here go through three different openings, so each of them is seen to turn
  // down a name it can't use.
  const auto folder = host.OpenTraceLog("folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.Error().kind, ErrorKind::AccessDenied);
  const auto none = host.OpenTarget("", {});
  ASSERT_FALSE(none);
  // An empty name gives PathNotFound, while a name with no file behind it gives FileNotFound.
  EXPECT_EQ(none.Error().kind, ErrorKind::PathNotFound);
}

// A FIFO at the name never blocks an opening, and none of them opens it.
TEST(OpenTarget, AFifoIsOpenedByNone) {
  ScratchDir dir;
  LinuxHost host;
  // Nobody holds the other end, so an opening that waited for a peer would hang the test.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const auto target = host.OpenTarget("pipe", {});
  ASSERT_FALSE(target);
  // The kind depends on the opening: a target that is a FIFO is NotSupported, while a trace log at
  // the same name is AccessDenied.
  EXPECT_EQ(target.Error().kind, ErrorKind::NotSupported);
  const auto log = host.OpenTraceLog("pipe");
  ASSERT_FALSE(log);
  EXPECT_EQ(log.Error().kind, ErrorKind::AccessDenied);
  EXPECT_FALSE(host.OpenCheckFile("pipe", CheckFileOpening::Existing, {}));
}

TEST(ReadAt, MeetingTheEndGivesTheBytesThereWere) {
  ScratchDir dir;
  LinuxHost host;
  std::ofstream("data") << "abcdefghij";
  auto file = host.OpenTarget("data", {});
  ASSERT_TRUE(file);
  char buffer[32] = {};
  // The offset goes with each call, so no seek comes first: from 6 of 10 bytes, 4 are left for a
  // buffer of 32.
  const auto read = (*file)->ReadAt(6, Bytes(buffer, sizeof buffer));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, 4u);
  EXPECT_STREQ(buffer, "ghij");
  // An offset equal to the size is still a success, with a count of 0.
  const auto atEnd = (*file)->ReadAt(10, Bytes(buffer, sizeof buffer));
  ASSERT_TRUE(atEnd);
  EXPECT_EQ(*atEnd, 0u);
  const auto before = (*file)->ReadAt(-512, Bytes(buffer, sizeof buffer));
  ASSERT_FALSE(before);
  // A failed read wraps its error one level deeper than WriteAt, Size or an opening does, hence
  // the second "error".
  EXPECT_EQ(before.Error().error.kind, ErrorKind::NegativeOffset);
  const auto size = (*file)->Size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 10);
}

// Each transfer goes where it is told, whatever came before it; a hole reads as zeros.
TEST(WriteAt, EachTransferGoesToItsOwnOffset) {
  ScratchDir dir;
  LinuxHost host;
  auto opened = host.OpenCheckFile("data", CheckFileOpening::CreateOrTruncate, {});
  ASSERT_TRUE(opened);
  // The reference borrows from the result, which must stay alive as long as it is used.
  platform::OpenFile& file = **opened;
  // Traced: "abcd" fills 0 to 3, "XY" replaces the d and reaches 4, and "Z" lands at 7. Bytes 5
  // and 6 are the hole, and the file is 8 bytes long, so a read from 1 gives 7.
  ASSERT_TRUE(file.WriteAt(0, Bytes("abcd", 4)));
  ASSERT_TRUE(file.WriteAt(3, Bytes("XY", 2)));
  ASSERT_TRUE(file.WriteAt(7, Bytes("Z", 1)));
  // A negative offset is refused, and the read below shows that it left the file's bytes alone.
  const auto before = file.WriteAt(-9, Bytes("Z", 1));
  ASSERT_FALSE(before);
  EXPECT_EQ(before.Error().kind, ErrorKind::NegativeOffset);
  char buffer[16] = {};
  const auto read = file.ReadAt(1, Bytes(buffer, sizeof buffer));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(buffer, *read), std::string("bcXY\0\0Z", 7));
}

// A file written through the cache is written back and its pages dropped, so the next read
// comes from the disk; a file in memory has no disk beneath its pages, and says so.
TEST(DropCachedPages, LeavesNoPageOfAFileOnDiskAndNamesAFileInMemory) {
  ScratchDir dir;
  LinuxHost host;
  struct statfs here {};
  ASSERT_EQ(::statfs(".", &here), 0);
  if (here.f_type == TMPFS_MAGIC) GTEST_SKIP() << "the temporary folder is in memory";
  const std::string data(1 << 20, 'x');
  {
    // The inner scope ends this file's life before the skip or the second half is reached.
    auto file = host.OpenCheckFile("cached", CheckFileOpening::CreateOrTruncate, {});
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->WriteAt(0, Bytes(data.data(), data.size())));
    // No Flush comes before this, so the call itself must get the written data to the disk: pages
    // still waiting to be written can't be dropped.
    EXPECT_EQ((*file)->DropCachedPages(), platform::CachedPages::Dropped);
    EXPECT_TRUE((*file)->Flush());
  }

  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  ScratchDir memory("/dev/shm");
  auto inMemory = host.OpenCheckFile("cached", CheckFileOpening::CreateOrTruncate, {});
  ASSERT_TRUE(inMemory);
  // The new file lies in /dev/shm, where the second ScratchDir has taken the relative name.
  ASSERT_TRUE((*inMemory)->WriteAt(0, Bytes(data.data(), 4096)));
  EXPECT_EQ((*inMemory)->DropCachedPages(), platform::CachedPages::MemoryFileSystem);
}

TEST(ReadAt, UnbufferedReadsNeedAnAlignedBufferAndSizeOrFail) {
  ScratchDir dir;
  LinuxHost host;
  {
    // The file is filled through the cache, where a string's address needs no alignment, and is
    // closed before it is opened unbuffered.
    auto file = host.OpenCheckFile("direct", CheckFileOpening::CreateOrTruncate, {});
    ASSERT_TRUE(file);
    const std::string data(8192, 'x');
    ASSERT_TRUE((*file)->WriteAt(0, Bytes(data.data(), data.size())));
  }
  // An empty answer means that this folder takes unbuffered openings, so a failure further down is
  // the host's and not the file system's.
  if (const std::string problem = disktest::testing::NoUnbufferedOpenIn(dir.Path());
      !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  auto file = host.OpenCheckFile("direct", CheckFileOpening::Existing, {.unbuffered = true});
  ASSERT_TRUE(file) << "the unbuffered open failed where the kernel takes one";
  void* memory = nullptr;
  // 8192 bytes leave room for 4096 starting at the second byte, so the refused read would not have
  // run past the memory.
  ASSERT_EQ(::posix_memalign(&memory, 4096, 8192), 0);
  std::unique_ptr<char, decltype(&std::free)> aligned(static_cast<char*>(memory), &std::free);
  const auto read = (*file)->ReadAt(0, Bytes(aligned.get(), 4096));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, 4096u);
  // Offset and length are those of the read that worked; only the address is off, by one byte.
  const auto misaligned = (*file)->ReadAt(0, Bytes(aligned.get() + 1, 4096));
  ASSERT_FALSE(misaligned);
  EXPECT_EQ(misaligned.Error().error.kind, ErrorKind::BadParameter);
}

// A geometry is a block device's only; a file's is refused.
TEST(Geometry, OfAFileIsRefused) {
  ScratchDir dir;
  LinuxHost host;
  std::ofstream("image.img") << "data";
  auto file = host.OpenTarget("image.img", {});
  // The image opens well as a target, so the refusal below is that of Geometry alone.
  ASSERT_TRUE(file);
  const auto geometry = (*file)->Geometry();
  ASSERT_FALSE(geometry);
  EXPECT_EQ(geometry.Error().kind, ErrorKind::NotForThisObject);
}

}  // namespace
}  // namespace linux_host
