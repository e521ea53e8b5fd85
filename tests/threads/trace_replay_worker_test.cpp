// The trace replay worker on sparse image files, with the platform layer's seam recording
// every read.
#include "workers/trace_replay_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/size_text.h"
#include "image_worker_fixture.h"
#include "target_files.h"
#include "worker_harness.h"
#include "workers/trace_log.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::blockReleased;
using testing::FakeHost;
using testing::ImageWorkerTest;
using testing::NoCaption;
using testing::NotingRelease;
using testing::RecordedBox;
using testing::WriteTraceLog;

constexpr std::int64_t MiB = std::int64_t{1} << 20;
constexpr std::int64_t GiB = std::int64_t{1} << 30;

class TraceReplayWorkerTest : public ImageWorkerTest {
 protected:
  void Run() { RunToItsEnd(NotingRelease<TraceReplayWorker>); }
  // The reads of the target: every read but the first, which loaded the log.
  std::vector<FakeHost::ReadCall> TargetReads() const {
    std::vector<FakeHost::ReadCall> reads = host_->Reads();
    if (reads.empty()) return reads;
    EXPECT_EQ(reads.front().position, 0);
    reads.erase(reads.begin());
    return reads;
  }
  std::vector<std::int64_t> Positions() const {
    std::vector<std::int64_t> positions;
    for (const auto& read : TargetReads()) positions.push_back(read.position);
    return positions;
  }
};

const std::vector<RecordedBox> endBoxOnly = {{"END !", NoCaption}};

TEST_F(TraceReplayWorkerTest, SectorsBeyondTheSpanOfAOneGibibyteTargetAreFolded) {
  MakeImage(GiB);  // span 2,097,136
  WriteTraceLog(TraceLogName, {{3000000, 4096}, {2097136, 4096}});
  Run();

  const auto reads = TargetReads();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].position, std::int64_t{902864} * 512);
  EXPECT_EQ(reads[1].position, std::int64_t{2097136} * 512);  // the last 8 KiB
  EXPECT_EQ(reads[0].length, 4096u);
  EXPECT_EQ(state_.TotalBytes.load(), 8192);
  EXPECT_EQ(events_->Text(Control::Total_Size), "1,073,741,824");
  EXPECT_EQ(state_.RunState.load(), ReplayDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
  EXPECT_TRUE(blockReleased);
}

enum class LogSetup { Missing, ReadOnly, LargerThanMemoryAllows };

class UnusableLogTest : public TraceReplayWorkerTest,
                        public ::testing::WithParamInterface<LogSetup> {};

TEST_P(UnusableLogTest, ShowsOneBoxAndEndsWithoutTouchingTheTargetOrRunState) {
  // A target that would show "Open File Error !" if it were opened.
  texts_.target = "missing.img";
  switch (GetParam()) {
    case LogSetup::Missing:
      break;
    case LogSetup::ReadOnly:
      WriteTraceLog(TraceLogName, {{0, 512}});
      fs::permissions(TraceLogName, fs::perms::owner_read | fs::perms::group_read);
      break;
    case LogSetup::LargerThanMemoryAllows:
      std::ofstream{TraceLogName};
      fs::resize_file(TraceLogName, std::uintmax_t{3} << 30);  // sparse: costs nothing
      break;
  }
  Run();

  EXPECT_EQ(events_->Boxes(), (std::vector<RecordedBox>{{"Open Log File Error !", NoCaption}}));
  EXPECT_EQ(state_.RunState.load(), Running);
  EXPECT_TRUE(blockReleased);
  EXPECT_TRUE(host_->Reads().empty());
}

INSTANTIATE_TEST_SUITE_P(Logs, UnusableLogTest,
                         ::testing::Values(LogSetup::Missing, LogSetup::ReadOnly,
                                           LogSetup::LargerThanMemoryAllows));

TEST_F(TraceReplayWorkerTest, AnEmptyLogMeasuresTheTargetAndEnds) {
  MakeImage(GiB);
  WriteTraceLog(TraceLogName, {});
  Run();

  EXPECT_TRUE(TargetReads().empty());
  EXPECT_EQ(events_->Text(Control::Total_Size), "1,073,741,824");
  EXPECT_EQ(state_.RunState.load(), ReplayDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

TEST_F(TraceReplayWorkerTest, ATwentyByteLogReplaysTwoRecords) {
  MakeImage(GiB);
  WriteTraceLog(TraceLogName, {{1, 512}, {2, 1024}}, 4);
  Run();

  EXPECT_EQ(Positions(), (std::vector<std::int64_t>{512, 1024}));
  EXPECT_EQ(state_.TotalBytes.load(), 1536);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

// A run with a folder of its own reads the log there, not the process's.
TEST_F(TraceReplayWorkerTest, ARunInAFolderOfItsOwnReplaysTheLogThere) {
  MakeImage(GiB);
  WriteTraceLog(TraceLogName, {{1, 512}});
  fs::create_directory("run");
  WriteTraceLog(fs::path("run") / TraceLogName, {{3, 512}, {4, 512}});
  checkFolder_ = "run";
  Run();

  EXPECT_EQ(Positions(), (std::vector<std::int64_t>{1536, 2048}));
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

TEST_F(TraceReplayWorkerTest, HugeSectorsAndByteCountsNeverReadPastABuffer) {
  MakeImage(MiB);  // span 2032
  WriteTraceLog(TraceLogName, {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 512}, {2032, 100000}, {0, 0}});
  Run();

  const auto reads = TargetReads();
  ASSERT_EQ(reads.size(), 4u);
  // 0xFFFFFFFF mod 2032 is 15. The longest record is read through a buffer as long as the
  // target, and its read ends at the end of the target.
  EXPECT_EQ(reads[0].position, 15 * 512);
  EXPECT_EQ(reads[0].length, 1048576u);
  EXPECT_EQ(reads[1].position, 15 * 512);
  EXPECT_EQ(reads[1].length, 512u);
  EXPECT_EQ(reads[2].position, 2032 * 512);
  EXPECT_EQ(reads[2].length, 100000u);
  // A record of no bytes seeks, reads nothing and adds nothing.
  EXPECT_EQ(reads[3].position, 0);
  EXPECT_EQ(reads[3].length, 0u);
  // Only the bytes the reads returned count, up to the end of the target; before, every
  // record's byte count did, 4 GiB for the first one.
  EXPECT_EQ(state_.TotalBytes.load(), (MiB - 15 * 512) + 512 + 8192);
  EXPECT_EQ(state_.RunState.load(), ReplayDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

TEST_F(TraceReplayWorkerTest, ARecordLongerThanTheBlockIsReadWholeInOneRead) {
  MakeImage(MiB);
  texts_.blockSize = "4K";
  WriteTraceLog(TraceLogName, {{10, 100000}, {20, 4096}});
  Run();

  const auto reads = TargetReads();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].position, 5120);
  EXPECT_EQ(reads[0].length, 100000u);
  EXPECT_EQ(reads[1].position, 10240);
  EXPECT_EQ(reads[1].length, 4096u);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

class SmallTargetTest : public TraceReplayWorkerTest,
                        public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(SmallTargetTest, ATargetWithNoRoomToFoldIntoReadsEveryRecordAtSectorZero) {
  const std::int64_t size = GetParam();
  MakeImage(size);
  WriteTraceLog(TraceLogName, {{5, 512}, {0xFFFFFFFF, 512}, {1, 8192}});
  Run();

  EXPECT_EQ(Positions(), (std::vector<std::int64_t>{0, 0, 0}));
  // What the reads returned: no more than the target holds.
  EXPECT_EQ(state_.TotalBytes.load(),
            2 * std::min<std::int64_t>(512, size) + std::min<std::int64_t>(8192, size));
  EXPECT_EQ(state_.RunState.load(), ReplayDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTargetTest, ::testing::Values(8703, 8000, 7680, 100, 0));

TEST_F(TraceReplayWorkerTest, StopEndsTheReplayAfterTheRecordInProgress) {
  MakeImage(MiB);
  WriteTraceLog(TraceLogName, std::vector<TraceRecord>(1000, TraceRecord{0, 512}));
  host_->stopAtRead = 101;  // the 100th record; the first read loaded the log
  Run();

  EXPECT_EQ(TargetReads().size(), 100u);
  EXPECT_EQ(state_.TotalBytes.load(), 512);  // zeroed by Stop, then the record in progress
  EXPECT_EQ(state_.RunState.load(), ReplayDone);
  EXPECT_EQ(events_->Boxes(), endBoxOnly);
}

// Before, the failed record's bytes were counted as read.
TEST_F(TraceReplayWorkerTest, AFailedReadShowsReadErrorAndCountsNothing) {
  MakeImage(MiB);
  WriteTraceLog(TraceLogName, {{0, 512}, {1, 512}, {2, 512}});
  host_->failReadNumber = 3;  // the second record; the first read loaded the log
  Run();

  EXPECT_EQ(TargetReads().size(), 3u);
  EXPECT_EQ(state_.TotalBytes.load(), 1024);
  EXPECT_EQ(events_->Boxes(),
            (std::vector<RecordedBox>{{"Read Error", NoCaption}, {"END !", NoCaption}}));
}

}  // namespace
}  // namespace disktest
