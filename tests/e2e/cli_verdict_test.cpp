// disktest-cli's verdict: the summary on stderr and the figures in the JSON, over check files
// made as fake media give them back, beside the list as it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "check_file.h"
#include "cli/terminal_output.h"
#include "core/program_version.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::Has;
using testing::MismatchLine;
using testing::RunProcess;
using testing::ScratchDir;
using testing::WriteCheckFileOf;

// Checks what disktest-cli tells about a check file in three places: the damaged-block list on
// stdout, the verdict on stderr and the figures in the JSON. Block k, counted from 1, starts at (k
// - 1) * 65536 and should hold the number k, so a wrong number also tells which block's data was
// found there. Tests put a Chkfl.txt into the fixture's folder, made by hand or by a write, and
// Verify then runs over that folder. The constants describe the large files, whose damage covers
// exactly one half.
constexpr std::uint64_t blockBytes = 65536;
constexpr std::uint64_t blocks = 4096;  // 256 MiB
constexpr std::uint64_t half = blocks / 2;
// 2048 blocks of 65536 bytes.
constexpr std::int64_t halfBytes = 134217728;

// The list's lines for blocks 1..half, each holding the value found.
std::string ListFor(const std::function<std::uint32_t(std::uint64_t)>& found) {
  std::string list;
  for (std::uint64_t k = 1; k <= half; ++k) {
    // In the wrapping file block 1 holds 2049, so its line gives 00000801 as the value found.
    list += MismatchLine(static_cast<std::int64_t>(k), blockBytes, 0, found(k)) + "\n";
  }
  return list;
}

// The list's lines of what a run printed, without the speed lines that a slow run (a sanitizer
// build on a busy machine) prints between them each second.
std::string ListLinesOf(const std::string& out) {
  std::istringstream lines(out);
  std::string list;
  for (std::string line; std::getline(lines, line);) {
    // getline takes the newline off, so it is put back to match what ListFor builds.
    if (line.starts_with("FileBuff Error At: ")) list += line + "\n";
  }
  return list;
}

// GoogleTest builds a new fixture for each test, so each has its own empty folder, and runs within
// one test share the files in it.
class CliVerdict : public ::testing::Test {
 protected:
  // No --block is passed, so the verify uses its default of 65,536 bytes, which blockBytes has to
  // match. With json set, stdout carries the summary instead of the list.
  testing::ProcessResult Verify(bool json) {
    std::vector<std::string> args{DISKTEST_CLI, "verify"};
    if (json) args.push_back("--json");
    return RunProcess(args, dir_.Path());
  }
  ScratchDir dir_;
};

TEST_F(CliVerdict, AFileWhoseFirstHalfHoldsTheSecondHalfWraps) {
  // Blocks 1 to 2048 hold 2049 to 4096 and the rest hold their own numbers, as when a medium of
  // 128 MiB takes 256 MiB and the later half lands on the earlier one.
  WriteCheckFileOf(dir_.Path() / "Chkfl.txt", blockBytes, blocks, [](std::uint64_t k) {
    return static_cast<std::uint32_t>(k <= half ? k + half : k);
  });
  const auto shown = Verify(false);
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_EQ(ListLinesOf(shown.out),
            ListFor([](std::uint64_t k) { return static_cast<std::uint32_t>(k + half); }));
  const auto end = shown.err.find("Disk Read Test: END !");
  const auto verdict = shown.err.find(
      "verdict: 268,435,456 bytes (4,096 blocks) checked, 134,217,728 bytes (2,048 blocks) OK");
  // Both must be found before they are compared: npos is the largest value, so a missing verdict
  // would pass as coming after the boxes.
  ASSERT_NE(end, std::string::npos) << shown.err;
  ASSERT_NE(verdict, std::string::npos) << shown.err;
  EXPECT_LT(end, verdict) << "the verdict comes after the boxes";
  EXPECT_TRUE(Has(shown.err, "    overwritten 134,217,728 bytes\n")) << shown.err;
  // The last damaged block is number 2048, at 2047 * 65536 = 134,152,192. The offset is the
  // block's start, not the end of the damage.
  EXPECT_TRUE(Has(shown.err, "  first damaged block at offset 0, last at offset 134,152,192\n"))
      << shown.err;
  EXPECT_TRUE(Has(shown.err, "  capacity: the medium wraps around: it holds 134,217,728 bytes"))
      << shown.err;

  const auto result = Verify(true);
  EXPECT_EQ(result.exitCode, 1);
  const auto summary = nlohmann::json::parse(result.out);
  EXPECT_EQ(summary["line_count"], half);
  // line_count counts every damaged block, while the lines themselves stop at the maximum kept.
  EXPECT_EQ(summary["lines"].size(), std::min<std::size_t>(half, cli::KeptLinesMaximum));
  const auto& damage = summary["damage"];
  EXPECT_EQ(damage["ok_bytes"], halfBytes);
  EXPECT_EQ(damage["lost_bytes"], halfBytes);
  EXPECT_EQ(damage["checked_bytes"], 2 * halfBytes);
  EXPECT_EQ(damage["classes"]["overwritten"], halfBytes);
  EXPECT_EQ(damage["classes"]["zeroed"], 0);
  // 2048 neighbouring blocks with consecutive numbers join into one extent. Block 1 holds 2049,
  // which belongs at 2048 * 65536 = 134217728, the source_offset.
  EXPECT_EQ(damage["extents"], nlohmann::json::parse(R"([{"offset": 0, "bytes": 134217728,
      "class": "overwritten", "source_offset": 134217728}])"));
  EXPECT_EQ(damage["extents_dropped"], 0);
  // The early half is the lost one, so the loss starts at offset 0 although the medium really
  // holds 134217728 bytes.
  EXPECT_EQ(damage["capacity"], nlohmann::json::parse(R"({"kind": "wraps",
      "real_bytes": 134217728, "lost_from_offset": 0, "lost_from_check_file_offset": 0,
      "medium_bytes": 134217728})"));
}

TEST_F(CliVerdict, AFileWhoseSecondHalfIsZeroedDrops) {
  WriteCheckFileOf(dir_.Path() / "Chkfl.txt", blockBytes, blocks, [](std::uint64_t k) {
    // Blocks 1 to 2048 are right and 2049 to 4096 read back as zero.
    return static_cast<std::uint32_t>(k <= half ? k : 0);
  });
  const auto result = Verify(true);
  EXPECT_EQ(result.exitCode, 1);
  const auto summary = nlohmann::json::parse(result.out);
  const auto& damage = summary["damage"];
  EXPECT_EQ(damage["classes"]["zeroed"], halfBytes);
  // There is no source_offset here: zeros do not tell of any block they came from.
  EXPECT_EQ(damage["extents"], nlohmann::json::parse(R"([{"offset": 134217728,
      "bytes": 134217728, "class": "zeroed"}])"));
  // Without a record of the write, what the medium holds is not known: the old key keeps the
  // check file's offset, the clear ones say which figure it is.
  EXPECT_EQ(damage["capacity"], nlohmann::json::parse(R"({"kind": "drops",
      "real_bytes": 134217728, "lost_from_offset": 134217728,
      "lost_from_check_file_offset": 134217728, "medium_bytes": null})"));
  EXPECT_TRUE(Has(result.err, "  capacity: the medium drops data: nothing written from offset "
                              "134,217,728 bytes (128.00 MiB, 134.22 MB) of the check file on"))
      << result.err;
}

TEST_F(CliVerdict, TheJsonCarriesTheRunAsNumbers) {
  const auto write = RunProcess({DISKTEST_CLI, "write", "--size", "1M", "--json"}, dir_.Path());
  ASSERT_EQ(write.exitCode, 0) << write.err;
  const auto written = nlohmann::json::parse(write.out);
  EXPECT_EQ(written["version"], std::string(ProgramVersion));
  EXPECT_EQ(written["total_size_bytes"], 1048576);
  EXPECT_TRUE(written["speed_bytes_per_second"].is_number_integer());
  EXPECT_TRUE(written["elapsed_seconds"].is_number());
  // The speed is the bytes over the time the run took, whole bytes per second; a write quicker
  // than a millisecond measured no time and has no speed.
  const double elapsed = written["elapsed_seconds"].get<double>();
  // For example, 1048576 bytes in 0.5 seconds must be given as 2097152. The zero case avoids a
  // division by zero.
  const double speed = elapsed > 0 ? 1048576 / elapsed : 0;
  // One percent absorbs rounding in the two figures; the added 1 keeps the tolerance above zero
  // when the speed is 0.
  EXPECT_NEAR(written["speed_bytes_per_second"].get<double>(), speed, speed / 100 + 1);
  EXPECT_TRUE(written["intervals"].is_array());
  std::int64_t secondsBytes = 0;
  for (const auto& second : written["seconds"]) secondsBytes += second.get<std::int64_t>();
  EXPECT_EQ(secondsBytes, 1048576) << "the seconds add up to the bytes moved";
  EXPECT_FALSE(written.contains("damage")) << "only a verify has a verdict";

  // Reads the check file that the write above left in the same folder.
  const auto verified = nlohmann::json::parse(Verify(true).out);
  EXPECT_EQ(verified["exit_status"], 0);
  EXPECT_EQ(verified["damage"]["ok_bytes"], 1048576);
  EXPECT_EQ(verified["damage"]["lost_bytes"], 0);
  // With no damage there is no capacity finding, and the key is still present as null.
  EXPECT_EQ(verified["damage"]["capacity"], nullptr);
  EXPECT_EQ(verified["damage"]["extents"], nlohmann::json::array());
}

TEST_F(CliVerdict, AnEmptyCheckFileSaysNothingWasVerified) {
  // The temporary stream creates the file and closes it with nothing in it.
  std::ofstream{dir_.Path() / "Chkfl.txt"};
  const auto result = Verify(false);
  // Nothing checked is not damage, so the status stays 0 and only the verdict's words tell the two
  // apart.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Has(result.err,
                  "verdict: nothing was verified: the check file holds no whole block of 65,536 "
                  "bytes\n"))
      << result.err;
}

TEST_F(CliVerdict, TheCycleEndsItsVerifyWithTheVerdict) {
  const auto result = RunProcess(
      {DISKTEST_CLI, "cycle", "--size", "1M", "--no-restart", "--json"}, dir_.Path(), 120000,
      {"XDG_RUNTIME_DIR=" + dir_.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto step = result.err.find("restart step:");
  // 1,048,576 / 65,536 = 16 blocks, all of them OK.
  const auto verdict = result.err.find(
      "verdict: 1,048,576 bytes (16 blocks) checked, 1,048,576 bytes (16 blocks) OK");
  ASSERT_NE(step, std::string::npos) << result.err;
  ASSERT_NE(verdict, std::string::npos) << result.err;
  EXPECT_LT(step, verdict);
  const auto summary = nlohmann::json::parse(result.out);
  EXPECT_EQ(summary["damage"]["ok_bytes"], 1048576);
}

TEST(CliDrivesJson, GivesTheListingAsJson) {
  ScratchDir dir;
  const auto result = RunProcess({DISKTEST_CLI, "drives", "--json"}, dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto listing = nlohmann::json::parse(result.out);
  // The drives depend on the machine and a list may be empty, so only the shape is checked, never
  // a count.
  EXPECT_TRUE(listing["physical_drives"].is_array());
  EXPECT_TRUE(listing["device_names"].is_array());
  EXPECT_TRUE(listing["drive_letters"].is_array());
  for (const auto& drive : listing["physical_drives"]) {
    // The parser stores a whole number as unsigned only when it has no minus sign, so a negative
    // size fails here.
    EXPECT_TRUE(drive["bytes"].is_number_unsigned()) << drive;
    EXPECT_TRUE(drive["measured_bytes"].is_number_unsigned()) << drive;
    // Unescaped, the name starts with \\.\PHYSICALDRIVE.
    EXPECT_TRUE(drive["name"].get<std::string>().starts_with("\\\\.\\PHYSICALDRIVE")) << drive;
  }
}

}  // namespace
}  // namespace disktest
