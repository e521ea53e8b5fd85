/*
 * Writes small binary logs to disk, loads them with TraceLog::Load and checks the decoded records,
 * then checks the arithmetic that places a record on a medium of a given size. ReplaySpan turns a
 * size in bytes into the last sector a read may start at, and ReplaySector folds a record's start
 * sector into that span.
 */
#include "workers/trace_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/linux/linux_host.h"
#include "scratch_dir.h"
#include "workers/replay_position.h"

namespace disktest {
namespace {

using testing::ScratchDir;

// The stream closes on return, so the bytes are in the file before the test calls Load. Callers
// create their ScratchDir first.
void WriteLog(const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(TraceLogName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(TraceLogTest, RecordsAreLittleEndianStartSectorThenByteCount) {
  // The lowest byte comes first, so 78 56 34 12 reads as 0x12345678. The byte count is unsigned:
  // four bytes of 0xFF are 4,294,967,295, not -1.
  const std::uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(DecodeTraceRecord(reinterpret_cast<const std::byte*>(bytes)),
            (TraceRecord{0x12345678, 0xFFFFFFFF}));
}

TEST(TraceLogTest, ATwentyByteLogHoldsTwoRecordsAndIgnoresTheRest) {
  ScratchDir dir;
  linux_host::LinuxHost host;
  // Twenty bytes are two records of 8 and a rest of 4, so the nines reach no record. C0 C6 2D 00
  // is 0x002DC6C0, which is 3,000,000.
  WriteLog({0xC0, 0xC6, 0x2D, 0, 0, 0x10, 0, 0,  // 3,000,000 and 4,096
            1,    0,    0,    0, 0, 0,    0, 0,  // 1 and 0
            9,    9,    9,    9});
  const auto log = TraceLog::Load(host, TraceLogName, 1 << 20);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->Count(), 2u);
  EXPECT_EQ(log->At(0), (TraceRecord{3000000, 4096}));
  EXPECT_EQ(log->At(1), (TraceRecord{1, 0}));
  EXPECT_EQ(log->LongestByteCount(), 4096u);
}

TEST(TraceLogTest, AnEmptyLogLoadsWithNoRecords) {
  ScratchDir dir;
  linux_host::LinuxHost host;
  WriteLog({});
  const auto log = TraceLog::Load(host, TraceLogName, 1 << 20);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->Count(), 0u);
  EXPECT_EQ(log->LongestByteCount(), 0u);
}

TEST(TraceLogTest, AMissingReadOnlyOrTooLargeLogIsNotLoaded) {
  ScratchDir dir;
  linux_host::LinuxHost host;
  EXPECT_FALSE(TraceLog::Load(host, TraceLogName, 1 << 20));

  // The limit is inclusive: 64 bytes load under a limit of 64 and are refused under 63.
  WriteLog(std::vector<std::uint8_t>(64, 1));
  EXPECT_TRUE(TraceLog::Load(host, TraceLogName, 64));
  EXPECT_FALSE(TraceLog::Load(host, TraceLogName, 63));

  // The log still fits the limit and can be read, so the refusal below comes from the missing
  // write permission alone.
  std::filesystem::permissions(TraceLogName, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
  EXPECT_FALSE(TraceLog::Load(host, TraceLogName, 1 << 20));
}

TEST(TraceLogTest, TheMemoryLimitIsAtMostTwoGibibytes) {
  const std::uint64_t limit = ReplayMemoryLimit();
  EXPECT_GT(limit, 0u);
  EXPECT_LE(limit, std::uint64_t{2} << 30);
}

struct SectorCase {
  std::int64_t size;
  std::uint32_t startSector;
  std::uint64_t expected;
};

class ReplaySectorTest : public ::testing::TestWithParam<SectorCase> {};

// A sector up to and including the span stands; one beyond it becomes the remainder of a division
// by the span. For 1 GiB the span is 2,097,136, so that sector stays, 2,097,137 becomes 1 and
// 3,000,000 becomes 902,864. A span of 0 has to be caught before the division.
TEST_P(ReplaySectorTest, FoldsSectorsBeyondTheSpan) {
  const SectorCase& c = GetParam();
  EXPECT_EQ(ReplaySector(c.startSector, ReplaySpan(c.size)), c.expected)
      << "size " << c.size << ", sector " << c.startSector;
}

constexpr std::int64_t GiB = std::int64_t{1} << 30;

INSTANTIATE_TEST_SUITE_P(
    Table, ReplaySectorTest,
    ::testing::Values(SectorCase{GiB, 3000000, 902864}, SectorCase{GiB, 2097136, 2097136},
                      SectorCase{GiB, 2097137, 1}, SectorCase{GiB, 0, 0},
                      SectorCase{GiB, 0xFFFFFFFF, 0xFFFFFFFFull % 2097136},
                      SectorCase{std::int64_t{1} << 20, 0xFFFFFFFF, 15},
                      // A span of 2^32 or more is never exceeded by a 32-bit sector.
                      SectorCase{3 * 1024 * GiB, 0xFFFFFFFF, 0xFFFFFFFF},
                      // Span 1: sectors 0 and 1 stand, every other folds to 0.
                      SectorCase{8704, 1, 1}, SectorCase{8704, 7, 0},
                      // No span to fold into: every record reads at sector 0.
                      SectorCase{8703, 1, 0}, SectorCase{7681, 5, 0}, SectorCase{7680, 5, 0},
                      SectorCase{100, 0xFFFFFFFF, 0}, SectorCase{0, 3, 0},
                      SectorCase{INT64_MIN, 3, 0}, SectorCase{-1, 3, 0}));

// The span is (size - 8,192) / 512, rounded down here: 8,704 gives 512 / 512 = 1, while 8,703
// gives 511 / 512 = 0.
TEST(ReplaySpanTest, IsTheLastSectorThatStartsEightKibibytesBeforeTheEnd) {
  EXPECT_EQ(ReplaySpan(GiB), 2097136);
  EXPECT_EQ(ReplaySpan(8704), 1);
  EXPECT_EQ(ReplaySpan(8703), 0);
  EXPECT_EQ(ReplaySpan(INT64_MAX), (INT64_MAX - 8192) / 512);
}

}  // namespace
}  // namespace disktest
