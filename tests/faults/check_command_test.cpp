// disktest-cli check on the fault file system: the write and the verify in one command, and a
// verdict that tells the medium's size apart from the check file's offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_summary.h"
#include "fault_mount.h"
#include "process_runner.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

using testing::CliSummary;
using testing::FaultMount;
using testing::Has;
using testing::RunCliWithJson;
using testing::ScratchDir;

constexpr std::int64_t MiB = 1 << 20;

// A medium that claims 64 MiB, keeps `stored` of it and has `others` bytes of other files
// before the check file.
struct FakeMedium {
  const char* what;
  const char* lose;
  std::int64_t stored;
  std::int64_t others;
  const char* bottomLine;                 // the verdict's first line
  std::optional<std::int64_t> offset;     // where in the check file data stops coming back
  std::optional<std::int64_t> holds;      // what the medium holds
};

// Before, a medium that drops gave the check file's offset as its size ("drops what lies
// beyond" 12 MiB of a 16 MiB medium with 4 MiB of other files), and nothing said what to use.
TEST(CheckCommand, WritesVerifiesAndSaysWhatTheMediumHolds) {
  const FakeMedium cases[] = {
      {"honest", "drop", 64 * MiB, 4 * MiB,
       "bottom line: no damage: all 62,914,560 bytes (60.00 MiB, 62.91 MB) checked came back as "
       "written",
       std::nullopt, std::nullopt},
      {"drops beyond 16 MiB, 4 MiB of other files", "drop", 16 * MiB, 4 * MiB,
       "bottom line: the medium is fake: it holds 16,777,216 bytes (16.00 MiB, 16.78 MB) of the "
       "67,108,864 bytes (64.00 MiB, 67.11 MB) it announces: use at most 16,777,216 bytes",
       12 * MiB, 16 * MiB},
      {"wraps at 16 MiB, no other files", "wrap", 16 * MiB, 0,
       "bottom line: the medium is fake: it holds 16,777,216 bytes (16.00 MiB, 16.78 MB) of the "
       "67,108,864 bytes (64.00 MiB, 67.11 MB) it announces: use at most 16,777,216 bytes",
       0, 16 * MiB},
  };
  for (const FakeMedium& medium : cases) {
    SCOPED_TRACE(medium.what);
    const ScratchDir dir;
    const FaultMount mount(FAULT_FS, dir.Path() / "mount",
                           {"--image", (dir.Path() / "medium.img").string(), "--name",
                            "Chkfl.txt", "--capacity", std::to_string(64 * MiB), "--store",
                            std::to_string(medium.stored), "--others",
                            std::to_string(medium.others), "--lose", medium.lose});
    if (!mount.Mounted()) GTEST_SKIP() << mount.Problem();
    const CliSummary check =
        RunCliWithJson({DISKTEST_CLI, "check", "-C", mount.Folder().string()}, dir.Path());
    const bool clean = !medium.offset.has_value();
    EXPECT_EQ(check.process.exitCode, clean ? 0 : 1) << check.process.err;
    const auto write = check.process.err.find("Disk Write Test: END !");
    const auto verify = check.process.err.find("Disk Read Test: END !");
    const auto bottom = check.process.err.find(std::string("\n") + medium.bottomLine + "\n");
    ASSERT_NE(write, std::string::npos) << check.process.err;
    ASSERT_NE(verify, std::string::npos) << check.process.err;
    ASSERT_NE(bottom, std::string::npos) << check.process.err;
    EXPECT_LT(write, verify);
    EXPECT_LT(verify, bottom) << "the bottom line follows the verify";
    EXPECT_EQ(check.json["command"], "check");
    EXPECT_EQ(check.json["medium"]["announced_bytes"], 64 * MiB);
    EXPECT_EQ(check.json["medium"]["in_use_beside_at_write"], medium.others);
    const auto& capacity = check.json["damage"]["capacity"];
    if (clean) {
      EXPECT_EQ(capacity, nullptr);
      EXPECT_EQ(check.json["damage"]["ok_bytes"], 64 * MiB - medium.others);
      continue;
    }
    EXPECT_EQ(capacity["lost_from_check_file_offset"], *medium.offset);
    EXPECT_EQ(capacity["medium_bytes"], *medium.holds);
    EXPECT_EQ(check.json["medium"]["holds_bytes"], *medium.holds);
  }
}

// The verify alone has no record of the write: it says where the data stops, and that what the
// medium holds is not known, instead of naming an offset as the medium's size.
TEST(CheckCommand, AVerifyWithoutTheWritesRecordLeavesTheMediumsSizeOpen) {
  const ScratchDir dir;
  const FaultMount mount(FAULT_FS, dir.Path() / "mount",
                         {"--image", (dir.Path() / "medium.img").string(), "--name", "Chkfl.txt",
                          "--capacity", std::to_string(64 * MiB), "--store",
                          std::to_string(16 * MiB), "--others", std::to_string(4 * MiB),
                          "--lose", "drop"});
  if (!mount.Mounted()) GTEST_SKIP() << mount.Problem();
  const std::string folder = mount.Folder().string();
  ASSERT_EQ(RunCliWithJson({DISKTEST_CLI, "write", "-C", folder}, dir.Path()).process.exitCode,
            0);
  const CliSummary verify = RunCliWithJson({DISKTEST_CLI, "verify", "-C", folder}, dir.Path());
  EXPECT_EQ(verify.process.exitCode, 1);
  EXPECT_TRUE(Has(verify.process.err,
                  "\nbottom line: the medium is fake: nothing written beyond 12,582,912 bytes "
                  "(12.00 MiB, 12.58 MB) of the check file came back; it announces 67,108,864 "
                  "bytes (64.00 MiB, 67.11 MB); how much it holds needs a record of the write "
                  "(disktest-cli check)\n"))
      << verify.process.err;
  EXPECT_TRUE(Has(verify.process.err,
                  "\n  capacity: the medium drops data: nothing written from offset 12,582,912 "
                  "bytes (12.00 MiB, 12.58 MB) of the check file on came back\n"))
      << verify.process.err;
  EXPECT_FALSE(Has(verify.process.err, "drops what lies beyond")) << verify.process.err;
  const auto& capacity = verify.json["damage"]["capacity"];
  EXPECT_EQ(capacity["real_bytes"], 12 * MiB) << "the old key keeps its old meaning";
  EXPECT_EQ(capacity["lost_from_check_file_offset"], 12 * MiB);
  EXPECT_EQ(capacity["medium_bytes"], nullptr);
  EXPECT_EQ(verify.json["medium"]["in_use_beside_at_write"], nullptr);
}

}  // namespace
}  // namespace disktest
