/*
 * Runs the sequential write worker against a fake host and checks what it leaves behind: the bytes
 * of Chkfl.txt, the run state, and the boxes and failures sent to the recorded events. Each test
 * builds a WriteRun, arranges the host, the scratch folder or the open options, calls Run with
 * block text, increment text and size limit, and reads the results afterwards. The arranging must
 * come before Run, since Run carries the whole write through to its end box. Chkfl.txt is reached
 * both by its bare name and through write.dir, so both must lead to the same file.
 */
#include "direct_io_probe.h"
#include "workers/sequential_write_worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/size_text.h"
#include "core/run_control.h"
#include "fake_host.h"
#include "file_contents.h"
#include "scratch_dir.h"
#include "worker_harness.h"

namespace disktest {
namespace {

using testing::BytesOf;
using testing::FakeHost;
using testing::NoCaption;
using testing::RecordedBox;
using testing::ScratchDir;
using testing::WordAt;

using WriteRun = testing::WorkerRun<SequentialWriteWorker>;

// A limit of 0 means no limit, so the free space alone decides. expectedTotalSize is the capacity,
// not the bytes written: a limit of 1,000,000 holds 15 blocks of 65536, which is 983,040 bytes,
// yet 1,000,000 is shown.
struct CapacityCase {
  const char* name;
  std::int64_t sizeLimit;
  std::optional<std::uint64_t> freeBytes;
  const char* block;
  std::size_t expectedBlocks;
  const char* expectedTotalSize;
};

class WriteCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(WriteCapacity, WritesWholeBlocksUpToTheCapacity) {
  const CapacityCase& c = GetParam();
  WriteRun write;
  write.host->freeBytes = c.freeBytes;
  write.Run(c.block, "1", c.sizeLimit);
  // The block size comes from the same text that Run gets, so a row states only a number of
  // blocks: "4096" with 2 blocks expects 8192 bytes.
  const auto blockSize = static_cast<std::size_t>(ParseSizeText(c.block));
  EXPECT_EQ(BytesOf("Chkfl.txt").size(), c.expectedBlocks * blockSize);
  EXPECT_EQ(write.state.TotalBytes.load(), static_cast<std::int64_t>(c.expectedBlocks * blockSize));
  EXPECT_EQ(write.events->Text(Control::Total_Size), c.expectedTotalSize);
  EXPECT_EQ(write.state.RunState.load(), WriteDone);
  // The list is compared whole, so a run that writes no block still ends with this one box and
  // shows no error.
  EXPECT_EQ(write.events->Boxes(), (std::vector<RecordedBox>{{"END !", "Disk Write Test"}}));
}

// The capacity is the smaller of limit and free space, and a block is written only if it fits
// whole: 10000 free bytes take two blocks of 4096 and leave 1808 unused. A block that ends exactly
// at the limit still counts, as 2 x 65536 = 131072 shows. A negative limit writes nothing but is
// shown with its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteCapacity,
    ::testing::Values(
        CapacityCase{"LimitBelowOneBlock", 1000, std::nullopt, "64K", 0, "1,000"},
        CapacityCase{"LimitOfAMillion", 1000000, std::nullopt, "64K", 15, "1,000,000"},
        CapacityCase{"LastBlockEndsAtTheLimit", 131072, std::nullopt, "64K", 2, "131,072"},
        CapacityCase{"FreeSpaceBelowTheLimit", 1000000, 10000, "4096", 2, "10,000"},
        CapacityCase{"FreeSpaceWithoutLimit", 0, 10000, "4096", 2, "10,000"},
        CapacityCase{"NegativeLimit", -1073741824, std::nullopt, "64K", 0, "-1,073,741,824"}),
    [](const auto& info) { return info.param.name; });

// Blocks count from 1. The 48 bytes make six blocks of two 32-bit words, so with increment 3 the
// first block holds 3, 3 and the sixth holds 18, 18.
TEST(WritePattern, EveryWordOfBlockKIsKTimesTheIncrement) {
  WriteRun write;
  write.Run("8", "3", 48);
  const auto bytes = BytesOf("Chkfl.txt");
  ASSERT_EQ(bytes.size(), 48u);
  const std::uint32_t expected[] = {3, 3, 6, 6, 9, 9, 12, 12, 15, 15, 18, 18};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(WordAt(bytes, 4 * i), expected[i]) << i;
}

TEST(WritePattern, IncrementZeroWritesZerosAndTheCounterWrapsAt32Bits) {
  {
    // The inner scope destroys the first run before the second is built, so the two never exist
    // side by side.
    WriteRun write;
    write.Run("4K", "0", 8192);
    const auto bytes = BytesOf("Chkfl.txt");
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == 0; }));
  }
  WriteRun write;
  // "2G" is 0x80000000 as an unsigned 32-bit increment. Block 2 would be 0x100000000, whose low 32
  // bits are 0, and block 3 comes back to 0x80000000.
  write.Run("4", "2G", 12);  // block 2 wraps to 0
  const auto bytes = BytesOf("Chkfl.txt");
  EXPECT_EQ(WordAt(bytes, 0), 0x80000000u);
  EXPECT_EQ(WordAt(bytes, 4), 0u);
  EXPECT_EQ(WordAt(bytes, 8), 0x80000000u);
}

// A block of 1001 bytes holds 250 whole words, the last at offset 996, and one spare byte at 1000.
// The second block starts right behind it at 1001, so its words lie at odd offsets and its last
// one is at 1001 + 996 = 1997.
TEST(WritePattern, SpareBytesOfABlockSizeNotAMultipleOfFourAreNotPatternWords) {
  WriteRun write;
  write.Run("1001", "1", 2002);
  const auto bytes = BytesOf("Chkfl.txt");
  ASSERT_EQ(bytes.size(), 2002u);
  EXPECT_EQ(WordAt(bytes, 996), 1u);
  EXPECT_EQ(WordAt(bytes, 1001), 2u);
  EXPECT_EQ(WordAt(bytes, 1997), 2u);
}

TEST(WriteFailures, AFailedWriteIsReportedCountedAndTheLoopGoesOn) {
  WriteRun write;
  write.host->failWriteNumber = 2;
  write.Run("4K", "1", 4 * 4096);
  // The total counts the failed block too: it follows the progress through the capacity, not the
  // bytes that reached the file.
  EXPECT_EQ(write.state.TotalBytes.load(), 4 * 4096);
  // Four calls for four blocks: the failed write is not tried again.
  EXPECT_EQ(write.host->Writes(), 4);
  EXPECT_EQ(write.events->Boxes(), (std::vector<RecordedBox>{{"Write Error", "Disk Test"},
                                                           {"END !", "Disk Write Test"}}));
  // Before, the blocks after a failed write slid back into its place and all read as damaged.
  const auto bytes = BytesOf("Chkfl.txt");
  ASSERT_EQ(bytes.size(), 4u * 4096);
  EXPECT_EQ(WordAt(bytes, 0), 1u);
  // Nothing was written to the place of block 2, so the gap reads as zeros once block 3 is written
  // behind it.
  EXPECT_EQ(WordAt(bytes, 4096), 0u);
  // Offset and pattern value both move on after the failure, so block 3 still stands at 2 x 4096
  // and holds 3.
  EXPECT_EQ(WordAt(bytes, 2 * 4096), 3u);
  EXPECT_EQ(WordAt(bytes, 3 * 4096 + 4092), 4u);
}

// With a limit of 0 the free space is the only source of a capacity, so when that query fails
// there is nothing to write up to. The run still ends in the ordinary way, with the end box and
// WriteDone.
TEST(WriteFailures, AnUnknownFreeSpaceWritesNothing) {
  WriteRun write;
  write.host->failFreeSpace = true;
  write.Run("4K", "1", 0);
  EXPECT_EQ(BytesOf("Chkfl.txt").size(), 0u);
  const auto boxes = write.events->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Disk Test");
  EXPECT_EQ(boxes[1], (RecordedBox{"END !", "Disk Write Test"}));
  EXPECT_EQ(write.state.RunState.load(), WriteDone);
}

// What stands at the check file's name that cannot be opened for writing, and what must survive.
enum class Obstacle { Directory, ReadOnlyFile, LinkToOutsideFile, DanglingLink };

class WriteOpenFailure : public ::testing::TestWithParam<Obstacle> {};

// The obstacle must be in place before Run, which opens the check file. "precious" is 8 bytes
// long, and the size checks at the end use that to show that the contents were not truncated.
TEST_P(WriteOpenFailure, ShowsTwoBoxesLeavesTotalSizeEmptyAndTouchesNothing) {
  WriteRun write;
  const auto outside = write.dir.Path() / "outside.txt";
  std::ofstream(outside) << "precious";
  const auto name = write.dir.Path() / "Chkfl.txt";
  switch (GetParam()) {
    case Obstacle::Directory: std::filesystem::create_directory(name); break;
    case Obstacle::ReadOnlyFile:
      std::ofstream(name) << "precious";
      ::chmod(name.c_str(), 0444);
      break;
    case Obstacle::LinkToOutsideFile: std::filesystem::create_symlink(outside, name); break;
    // The link points to a file that does not exist. An open that followed it and created the file
    // would leave planted.txt behind, which is checked below.
    case Obstacle::DanglingLink:
      std::filesystem::create_symlink(write.dir.Path() / "planted.txt", name);
      break;
  }
  write.Run("64K", "1", 1000000);
  EXPECT_EQ(write.events->Boxes(), (std::vector<RecordedBox>{{"Open File Error !", "Disk Test"},
                                                            {"END !", "Disk Write Test"}}));
  EXPECT_EQ(write.events->Starts(), 1) << "Total_Size shows only the start's clearing";
  EXPECT_TRUE(write.events->Sizes().empty());
  const std::vector<RunFailure> failures = write.events->Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, FailureKind::OpenFile);
  // The error differs from obstacle to obstacle, so the test only asks that some kind was
  // recorded.
  EXPECT_NE(failures[0].error.kind, platform::ErrorKind::None);
  EXPECT_EQ(write.state.RunState.load(), WriteDone);
  EXPECT_EQ(BytesOf(outside).size(), 8u);
  EXPECT_FALSE(std::filesystem::exists(write.dir.Path() / "planted.txt"));
  // Only here is the name itself a plain file with contents to compare; in the other cases it is a
  // folder or a link.
  if (GetParam() == Obstacle::ReadOnlyFile) {
    EXPECT_EQ(BytesOf(name).size(), 8u);
  }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, WriteOpenFailure,
                         ::testing::Values(Obstacle::Directory, Obstacle::ReadOnlyFile,
                                           Obstacle::LinkToOutsideFile, Obstacle::DanglingLink));

// A limit of 100 is below one block of 64K, so no write can change the file. The size of 0 can
// then only come from the opening, which drops the old 100000 bytes.
TEST(WriteFile, AnExistingCheckFileIsTruncatedEvenWhenNoBlockIsWritten) {
  WriteRun write;
  std::ofstream(write.dir.Path() / "Chkfl.txt") << std::string(100000, 'x');
  write.Run("64K", "1", 100);
  EXPECT_EQ(BytesOf("Chkfl.txt").size(), 0u);
}

TEST(WriteFile, UnbufferedAndWriteThroughWritesGiveTheSameFile) {
  WriteRun write;
  // Not every file system takes an unbuffered open, so the test asks the scratch folder first and
  // skips with the reason given.
  if (const std::string problem = testing::NoUnbufferedOpenIn(write.dir.Path());
      !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  write.open.unbuffered = true;
  write.open.writeThrough = true;
  write.Run("64K", "1", 3 * 65536);
  const auto boxes = write.events->Boxes();
  EXPECT_EQ(boxes.size(), 1u) << "only the end box";
  const auto bytes = BytesOf("Chkfl.txt");
  ASSERT_EQ(bytes.size(), 3u * 65536);
  // The third block starts at 2 x 65536, and any word inside it, here the one at offset 100, must
  // hold 3.
  EXPECT_EQ(WordAt(bytes, 2 * 65536 + 100), 3u);
}

}  // namespace
}  // namespace disktest
