// The write's flushes and what its witness hears of them, with a real check file.
#include "workers/flush_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "direct_io_probe.h"
#include "fake_host.h"
#include "file_contents.h"
#include "platform/linux/linux_host.h"
#include "workers/sequential_write_worker.h"
#include "worker_harness.h"

namespace disktest {
namespace {

using testing::BytesOf;
using testing::WordAt;

// The runs pass the same size as the text "4096", so every expected byte count below is a whole
// number of these blocks.
constexpr std::int64_t block = 4096;

// Hears each acknowledgment and checks, then and there, that every block before it is in the
// check file with its pattern: nothing acknowledged may still be in flight.
class CheckingWitness : public WriteWitness {
 public:
  // failAt counts calls from 1. The default 0 matches no call, because the list already holds an
  // entry when it is compared.
  explicit CheckingWitness(int failAt = 0) : failAt_(failAt) {}
  platform::Status Acknowledged(std::int64_t acknowledgedBytes) override {
    // Recorded ahead of the checks and the failure, so a call that answers with an error is in the
    // list too.
    acknowledged.push_back(acknowledgedBytes);
    const auto bytes = BytesOf("Chkfl.txt");
    EXPECT_GE(static_cast<std::int64_t>(bytes.size()), acknowledgedBytes);
    // The last four bytes of a block hold its number, counted from 1. The block at offset 8192
    // must hold 3 in the word at byte 12284.
    for (std::int64_t offset = 0; offset + block <= acknowledgedBytes; offset += block) {
      const auto expected = static_cast<std::uint32_t>(offset / block + 1);
      EXPECT_EQ(WordAt(bytes, static_cast<std::size_t>(offset + block - 4)), expected) << offset;
    }
    if (static_cast<int>(acknowledged.size()) == failAt_) {
      return platform::SystemError{platform::ErrorKind::IoDeviceError, 5};
    }
    return platform::Done{};
  }
  std::vector<std::int64_t> acknowledged;

 private:
  int failAt_;
};

// flushEvery is in bytes while acknowledged is in blocks; the test multiplies the latter by the
// block size before it compares. The name becomes the ending of the test's name.
struct ScheduleCase {
  const char* name;
  std::int64_t flushEvery;
  std::vector<std::int64_t> acknowledged;  // in blocks
};

class FlushScheduleTable : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(FlushScheduleTable, EachFlushAcknowledgesWhatWasWrittenBeforeIt) {
  const ScheduleCase& c = GetParam();
  testing::WorkerRun<SequentialWriteWorker> write;
  auto witness = std::make_shared<CheckingWitness>();
  write.flushEvery = c.flushEvery;
  write.witness = witness;
  const auto run = write.Run("4096", "1", 10 * block);
  ASSERT_NE(run, nullptr);
  std::vector<std::int64_t> expected;
  for (const std::int64_t blocks : c.acknowledged) expected.push_back(blocks * block);
  EXPECT_EQ(witness->acknowledged, expected);
  EXPECT_EQ(run->Outcome().failedWrites, 0);
  EXPECT_EQ(BytesOf("Chkfl.txt").size(), static_cast<std::size_t>(10 * block));
}

// An interval of 0 leaves just the flush at the end. With 5000, the first flush comes after block
// 2 (8192 bytes) and the next after block 4, since the interval is counted again from the last
// flush; multiples of 5000 would have put it after block 3. When the last block ends on a flush,
// the end adds no second acknowledgment.
INSTANTIATE_TEST_SUITE_P(
    Table, FlushScheduleTable,
    ::testing::Values(ScheduleCase{"OnlyAtTheEnd", 0, {10}},
                      ScheduleCase{"EveryThreeBlocksAndTheEnd", 3 * block, {3, 6, 9, 10}},
                      ScheduleCase{"EveryTwoBlocksEndingOnAFlush", 2 * block, {2, 4, 6, 8, 10}},
                      ScheduleCase{"NotAWholeBlockFlushesAfterTheBlockThatReachesIt", 5000,
                                   {2, 4, 6, 8, 10}},
                      ScheduleCase{"MoreThanTheFile", 100 * block, {10}}),
    [](const auto& info) { return info.param.name; });

// Before, a flush could start while blocks ahead were still in flight; the witness checks the
// file at each acknowledgment.
TEST(FlushSchedule, QueuedBlocksAreAllFinishedBeforeAFlushIsAcknowledged) {
  // Runs on the real Linux host, as blocks have to be in flight together for this test to prove
  // anything.
  testing::WorkerRun<SequentialWriteWorker, linux_host::LinuxHost> write;
  if (const std::string problem = testing::NoUnbufferedOpenIn(write.dir.Path());
      !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  auto witness = std::make_shared<CheckingWitness>();
  write.open.unbuffered = true;
  write.flushEvery = 5 * block;
  write.witness = witness;
  const auto run = write.Run("4096", "1", 64 * block);
  ASSERT_NE(run, nullptr);
  // Without this check the test would also pass for a write that sends one block at a time.
  EXPECT_GT(run->Outcome().blocksInFlight, 1);
  // 64 blocks hold twelve full intervals of five, up to block 60, and the flush at the end covers
  // the last four.
  EXPECT_EQ(witness->acknowledged.size(), 13u);
  EXPECT_EQ(witness->acknowledged.back(), 64 * block);
}

TEST(FlushSchedule, NoAcknowledgmentReachesPastAFailedWrite) {
  testing::WorkerRun<SequentialWriteWorker> write;
  auto witness = std::make_shared<CheckingWitness>();
  write.host->failWriteNumber = 4;
  write.flushEvery = 2 * block;
  write.witness = witness;
  const auto run = write.Run("4096", "1", 10 * block);
  ASSERT_NE(run, nullptr);
  // Blocks 1 and 2 are flushed, block 3 is written and block 4 fails. The last flush therefore
  // tells of three blocks, although the next one was due at four.
  EXPECT_EQ(witness->acknowledged, (std::vector<std::int64_t>{2 * block, 3 * block}));
  EXPECT_EQ(run->Outcome().failedWrites, 1);
}

TEST(FlushSchedule, AWitnessThatCannotRecordStopsTheWrite) {
  testing::WorkerRun<SequentialWriteWorker> write;
  auto witness = std::make_shared<CheckingWitness>(2);
  write.flushEvery = 2 * block;
  write.witness = witness;
  const auto run = write.Run("4096", "1", 10 * block);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(witness->acknowledged, (std::vector<std::int64_t>{2 * block, 4 * block}));
  // The refusal comes at the second flush, after block 4, and no fifth block may reach the file.
  EXPECT_EQ(BytesOf("Chkfl.txt").size(), static_cast<std::size_t>(4 * block));
  // No write to the file fails in this test: the refused acknowledgment itself is counted as the
  // failed write and told as a failure of that kind.
  EXPECT_EQ(run->Outcome().failedWrites, 1);
  ASSERT_EQ(write.events->Failures().size(), 1u);
  EXPECT_EQ(write.events->Failures()[0].kind, FailureKind::Write);
  bool told = false;
  for (const auto& box : write.events->Boxes()) {
    // Byte 16384 is the end of block 4, where the second flush took place.
    told = told || box.text.find("The witness could not record the flush at byte 16384") !=
                       std::string::npos;
  }
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace disktest
