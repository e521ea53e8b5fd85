// disktest-cli replay as a person runs it: a trace log and an image in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_summary.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"
#include "workers/replay_position.h"
#include "workers/trace_log.h"

namespace disktest {
namespace {

using testing::Has;
using testing::RunProcess;
using testing::ScratchDir;

TEST(CliReplay, ReplaysTheLogOnceAndEndsWithRunStateFour) {
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "image.img", std::uintmax_t{1} << 30);
  testing::WriteTraceLog(dir.Path() / "KubDiskTest.Log", {{3000000, 4096}, {2097136, 8192}});
  const auto result = RunProcess(
      {DISKTEST_CLI, "replay", "--target", "image.img", "--json", "-C", dir.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.err, "END !")) << result.err;
  EXPECT_TRUE(Has(result.out, "\"run_state\": 4")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_bytes\": 12288")) << result.out;
  EXPECT_TRUE(Has(result.out, "\"total_size\": \"1,073,741,824\"")) << result.out;
}

TEST(CliReplay, AMissingLogIsOneBoxWithoutEndAndRunStateStaysZero) {
  ScratchDir dir;
  const auto result =
      RunProcess({DISKTEST_CLI, "replay", "--target", "image.img", "--json"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Open Log File Error !\n");
  EXPECT_TRUE(Has(result.out, "\"run_state\": 0")) << result.out;
}

// The bytes the reads of a log's records return on a target of size bytes: each read ends at
// the end of the target.
std::int64_t ReturnedBytes(const std::string& log, std::int64_t size) {
  std::int64_t total = 0;
  for (std::size_t at = 0; at + TraceRecordBytes <= log.size(); at += TraceRecordBytes) {
    const TraceRecord record = DecodeTraceRecord(reinterpret_cast<const std::byte*>(&log[at]));
    const auto start =
        static_cast<std::int64_t>(ReplaySector(record.StartSector, ReplaySpan(size))) * 512;
    total += std::min<std::int64_t>(record.ByteCount, size - start);
  }
  return total;
}

struct LogCase {
  const char* name;
  std::string log;
};

class CliReplayCount : public ::testing::TestWithParam<LogCase> {};

// Before, every record counted its whole byte count: records that reached past the end of the
// target, or a text file read as a log, gave terabytes at terabytes a second, and exit status 0.
TEST_P(CliReplayCount, CountsOnlyTheBytesTheReadsReturned) {
  constexpr std::int64_t Size = 1 << 20;
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "image.img", Size);
  std::ofstream(dir.Path() / "KubDiskTest.Log", std::ios::binary) << GetParam().log;
  const auto result = testing::RunCliWithJson({DISKTEST_CLI, "replay", "--target", "image.img"},
                                              dir.Path());
  EXPECT_EQ(result.process.exitCode, 0) << result.process.err;
  const std::int64_t expected = ReturnedBytes(GetParam().log, Size);
  EXPECT_EQ(result.json["bytes_moved"], expected);
  EXPECT_EQ(result.json["total_bytes"], expected);
  EXPECT_LE(expected, static_cast<std::int64_t>(GetParam().log.size() / 8) * Size);
}

// Records as the log holds them: start sector, then byte count, little-endian.
std::string Records(const std::vector<TraceRecord>& records) {
  std::string bytes;
  for (const TraceRecord& record : records) {
    for (const std::uint32_t word : {record.StartSector, record.ByteCount}) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
    }
  }
  return bytes;
}

// A text file with Windows line ends, as someone might take for the log.
std::string CrlfText() {
  std::string text;
  for (int line = 0; line < 64; ++line) text += "line " + std::to_string(line) + " of a text\r\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliReplayCount,
    ::testing::Values(
        // The last 8 KiB of the target, asking for 4 GiB.
        LogCase{"ARecordPastTheEnd", Records({{2032, 0xFFFFFFFF}})},
        LogCase{"RecordsFoldedNearTheEnd", Records({{2031, 100000}, {4063, 8192}, {0, 4096}})},
        LogCase{"ACrlfTextFile", CrlfText()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
