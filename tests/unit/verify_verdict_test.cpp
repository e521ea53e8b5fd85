// The verify's verdict over fake media: check files as a wrapping, dropping, erasing, flipping,
// failing or shrinking medium gives them back. The list stays what the block check says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "check_file.h"
#include "core/run_control.h"
#include "stop_at_read.h"
#include "worker_harness.h"
#include "workers/verify_worker.h"

namespace disktest {
namespace {

using enum DamageClass;
using testing::WriteCheckFile;
using testing::WriteCheckFileOf;

constexpr std::int64_t block = 4096;
constexpr std::uint64_t blocks = 64;
constexpr std::uint64_t half = blocks / 2;

// One verify on this thread; its outcome and list.
class VerifyVerdict : public ::testing::Test {
 protected:
  RunOutcome Verify(const std::string& increment = "1", std::int64_t sizeLimit = 0) {
    // The list of this verify alone, as the window clears it when a test starts.
    verify_.events = std::make_shared<testing::RecordingEvents>();
    run_ = verify_.Run("4K", increment, sizeLimit);
    if (!run_) return {};
    return run_->Outcome();
  }
  // Every word of the blocks from first (from 1) to last set to value.
  static void Fill(std::uint64_t first, std::uint64_t last, std::uint32_t value) {
    for (std::uint64_t k = first; k <= last; ++k) {
      for (std::int64_t word = 0; word < block / 4; ++word) {
        testing::PutWord(static_cast<std::int64_t>(k - 1) * block + 4 * word, value);
      }
    }
  }

  testing::WorkerRun<VerifyWorker, testing::StopAtRead> verify_;
  testing::StopAtRead& host_ = *verify_.host;
  const std::shared_ptr<testing::RecordingEvents>& events_ = verify_.events;
  std::unique_ptr<RunContext> run_;
};

TEST_F(VerifyVerdict, ACleanFileIsAllOkAndSaysNothingAboutCapacity) {
  WriteCheckFile(block, blocks, 1);
  const RunOutcome outcome = Verify();
  ASSERT_TRUE(outcome.damage);
  EXPECT_EQ(outcome.damage->CheckedBytes(), 64 * block);
  EXPECT_EQ(outcome.damage->OkBytes(), 64 * block);
  EXPECT_EQ(outcome.damage->LostBytes(), 0);
  EXPECT_EQ(outcome.damage->Capacity(), std::nullopt);
  EXPECT_FALSE(outcome.ReportsFailure());
}

// The first half holds the second half's data, as a medium of half the size that wraps.
TEST_F(VerifyVerdict, AWrappingMediumNamesItsRealSize) {
  for (const std::uint32_t increment : {1u, 2u}) {
    WriteCheckFileOf("Chkfl.txt", block, blocks, [increment](std::uint64_t k) {
      return static_cast<std::uint32_t>((k <= half ? k + half : k) * increment);
    });
    const RunOutcome outcome = Verify(std::to_string(increment));
    ASSERT_TRUE(outcome.damage);
    const DamageReport& report = *outcome.damage;
    EXPECT_EQ(report.OkBytes(), 32 * block);
    EXPECT_EQ(report.ClassBytes(Overwritten), 32 * block);
    EXPECT_EQ(report.Extents(), (std::vector<DamageExtent>{{0, 32 * block, Overwritten,
                                                            32 * block}}));
    EXPECT_EQ(report.Capacity(), (CapacityVerdict{CapacityVerdict::Kind::Wraps, 32 * block, 0}));
    const auto lines = events_->Lines();
    ASSERT_EQ(lines.size(), 32u) << "one line per damaged block, as ever";
    if (increment == 1) {
      EXPECT_EQ(lines.front(), "FileBuff Error At: 0(00000001) 0(00000021)");
    }
  }
}

TEST_F(VerifyVerdict, ADroppingMediumLosesEverythingFromItsRealSizeOn) {
  struct Case {
    const char* name;
    std::uint32_t increment;
    std::uint32_t lostValue;
    DamageClass kind;
  };
  for (const Case& c : {Case{"Zeroed", 1, 0, Zeroed}, Case{"Erased", 1, 0xFFFFFFFF, Erased},
                        Case{"ErasedWithIncrementZero", 0, 0xFFFFFFFF, Erased}}) {
    WriteCheckFile(block, blocks, c.increment);
    Fill(half + 1, blocks, c.lostValue);
    const RunOutcome outcome = Verify(std::to_string(c.increment));
    ASSERT_TRUE(outcome.damage) << c.name;
    EXPECT_EQ(outcome.damage->ClassBytes(c.kind), 32 * block) << c.name;
    EXPECT_EQ(outcome.damage->Extents(),
              (std::vector<DamageExtent>{{32 * block, 32 * block, c.kind, {}}}))
        << c.name;
    EXPECT_EQ(outcome.damage->Capacity(),
              (CapacityVerdict{CapacityVerdict::Kind::Drops, 32 * block, 32 * block}))
        << c.name;
  }
}

TEST_F(VerifyVerdict, ScatteredDamageIsClassifiedAndGivesNoCapacityVerdict) {
  WriteCheckFile(block, blocks, 1);
  Fill(5, 6, 0xFFFFFFFF);                 // erased
  testing::PutWord(9 * block + 8, 10 ^ 0x10);  // block 10: one bit flipped
  {
    // Block 20: garbage.
    std::mt19937 random(20);
    std::fstream file("Chkfl.txt", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(19 * block);
    for (std::int64_t i = 0; i < block; ++i) file.put(static_cast<char>(random()));
  }
  Fill(30, 30, 0);  // zeroed
  const RunOutcome outcome = Verify();
  ASSERT_TRUE(outcome.damage);
  EXPECT_EQ(outcome.damage->Extents(),
            (std::vector<DamageExtent>{{4 * block, 2 * block, Erased, {}},
                                       {9 * block, block, Changed, {}},
                                       {19 * block, block, Corrupted, {}},
                                       {29 * block, block, Zeroed, {}}}));
  EXPECT_EQ(outcome.damage->OkBytes(), 59 * block);
  EXPECT_EQ(outcome.damage->FirstDamagedOffset(), 4 * block);
  EXPECT_EQ(outcome.damage->LastDamagedOffset(), 29 * block);
  EXPECT_EQ(outcome.damage->Capacity(), std::nullopt);
  EXPECT_EQ(events_->Lines().size(), 5u);
}

TEST_F(VerifyVerdict, AnIncrementOfZeroCannotTellBlocksApart) {
  // Written with increment 1, verified with 0: every block holds another value, and no block
  // of increment 0 holds it.
  WriteCheckFile(block, 4, 1);
  const RunOutcome outcome = Verify("0");
  ASSERT_TRUE(outcome.damage);
  EXPECT_EQ(outcome.damage->ClassBytes(Corrupted), 4 * block);
  EXPECT_EQ(outcome.damage->ClassBytes(Overwritten), 0);
  EXPECT_TRUE(outcome.damage->ZerosOnly());
  EXPECT_FALSE(Verify("1").damage->ZerosOnly());
}

// Where the check file's pages stay in the cache, the verify may read them instead of the
// medium, and its verdict says so.
TEST_F(VerifyVerdict, PagesThatStayInTheCacheAreSaid) {
  WriteCheckFile(block, 4, 1);
  const struct {
    platform::CachedPages pages;
    bool mayHaveReadCache;
  } cases[] = {{platform::CachedPages::Kept, true},
               {platform::CachedPages::Dropped, false},
               {platform::CachedPages::MemoryFileSystem, false}};
  for (const auto& c : cases) {
    host_.cachedPages = c.pages;
    const RunOutcome outcome = Verify();
    ASSERT_TRUE(outcome.damage);
    EXPECT_EQ(outcome.damage->MayHaveReadCache(), c.mayHaveReadCache);
    EXPECT_EQ(outcome.damage->LostBytes(), 0);
  }
}

TEST_F(VerifyVerdict, UnreadableBlocksThroughTheFaultSeam) {
  WriteCheckFile(block, blocks, 1);
  host_.failReadNumber = 3;
  RunOutcome outcome = Verify();
  ASSERT_TRUE(outcome.damage);
  EXPECT_EQ(outcome.damage->Extents(),
            (std::vector<DamageExtent>{{2 * block, block, Unreadable, {}}}));
  EXPECT_EQ(outcome.failedReads, 1);
  EXPECT_EQ(outcome.damage->Capacity(), std::nullopt);

  host_.failReadNumber = 0;
  // The second verify's block 33 on; the first verify read its failed block once more.
  host_.failReadsFrom = 64 + 1 + half + 1;
  outcome = Verify();
  ASSERT_TRUE(outcome.damage);
  EXPECT_EQ(outcome.damage->ClassBytes(Unreadable), 32 * block);
  EXPECT_EQ(outcome.failedReads, 32);
  EXPECT_EQ(outcome.damage->Capacity(),
            (CapacityVerdict{CapacityVerdict::Kind::Drops, 32 * block, 32 * block}));
}

// Before, the words after a short read were compared with the block read before, so with
// increment 0 a file cut short under the verify verified clean.
TEST_F(VerifyVerdict, AFileTruncatedDuringTheVerifyIsMissingData) {
  for (const std::uint32_t increment : {0u, 1u}) {
    WriteCheckFile(block, blocks, increment);
    host_.stopAtRead = 33 + 64 * static_cast<int>(increment);  // reads go on counting
    host_.stop = [] { std::filesystem::resize_file("Chkfl.txt", 32 * block + 100); };
    const RunOutcome outcome = Verify(std::to_string(increment));
    ASSERT_TRUE(outcome.damage);
    EXPECT_EQ(outcome.damage->CheckedBytes(), 64 * block) << increment;
    EXPECT_EQ(outcome.damage->ClassBytes(Missing), 32 * block) << increment;
    EXPECT_EQ(outcome.damage->Extents(),
              (std::vector<DamageExtent>{{32 * block, 32 * block, Missing, {}}}))
        << increment;
    EXPECT_TRUE(outcome.ReportsFailure()) << increment;
    if (increment == 0) {
      EXPECT_TRUE(events_->Lines().empty()) << "the list is as it was";
    }
    host_.stop = nullptr;
  }
}

// An unattended verify once took the free space at the verify as what the write had written:
// a short file whose medium had room (another file removed, or a write stopped part way) read
// as a lost tail and a medium that drops. Only the file's own contents speak now.
TEST_F(VerifyVerdict, UnattendedTheFreeSpaceSaysNothingOfWhatWasWritten) {
  struct FreeSpace {
    const char* what;
    std::uint64_t freeBytes;
    bool fails;
  };
  const FreeSpace cases[] = {{"room for the size and more", 1 << 30, false},
                             {"less room than the size", 100, false},
                             {"the free space cannot be had", 0, true}};
  WriteCheckFile(block, half, 1);
  for (const FreeSpace& free : cases) {
    SCOPED_TRACE(free.what);
    host_.freeBytes = free.freeBytes;
    host_.failFreeSpace = free.fails;
    const RunOutcome outcome = Verify("1", static_cast<std::int64_t>(blocks) * block);
    ASSERT_TRUE(outcome.damage);
    EXPECT_EQ(outcome.damage->CheckedBytes(), 32 * block);
    EXPECT_EQ(outcome.damage->OkBytes(), 32 * block);
    EXPECT_EQ(outcome.damage->LostBytes(), 0);
    EXPECT_EQ(outcome.damage->Capacity(), std::nullopt);
    EXPECT_FALSE(outcome.ReportsFailure());
  }
}

TEST_F(VerifyVerdict, AVerifyThatCheckedNothing) {
  std::ofstream{"Chkfl.txt"} << "short";
  RunOutcome outcome = Verify();
  ASSERT_TRUE(outcome.damage);
  EXPECT_EQ(outcome.damage->CheckedBytes(), 0);
  EXPECT_FALSE(outcome.ReportsFailure()) << "nothing was written that could be lost";
  // Unattended, with room for the size: still nothing the file shows was written.
  host_.freeBytes = 1 << 30;
  outcome = Verify("1", 2 * block);
  ASSERT_TRUE(outcome.damage);
  EXPECT_EQ(outcome.damage->ClassBytes(Missing), 0);
  EXPECT_FALSE(outcome.ReportsFailure());
}

TEST_F(VerifyVerdict, FailuresAreData) {
  {
    const RunOutcome outcome = Verify();
    EXPECT_TRUE(outcome.openFailed);
    EXPECT_TRUE(outcome.ReportsFailure());
  }
  WriteCheckFile(block, 2, 1);
  host_.failFileSize = true;
  const RunOutcome outcome = Verify();
  EXPECT_TRUE(outcome.measureFailed);
  EXPECT_TRUE(outcome.ReportsFailure());
}

TEST_F(VerifyVerdict, EveryProgressReportKeepsTheBytesOfItsSecond) {
  WriteCheckFile(block, 4, 1);
  host_.LeapingTick();
  Verify();
  ASSERT_NE(run_, nullptr);
  EXPECT_EQ(run_->Seconds().size(), 4u);
  for (const SecondSample& second : run_->Seconds()) EXPECT_EQ(second.bytes, block);
  EXPECT_GT(run_->ElapsedMs(), 0u);
  EXPECT_EQ(run_->TotalSize(), 4 * block);
}

}  // namespace
}  // namespace disktest
