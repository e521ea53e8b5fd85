// A verify of a file damaged everywhere in small blocks: every damaged-block line still goes to
// stdout as it comes, while the memory stays bounded (the JSON keeps the first lines and counts
// them all). Before, every line was kept: 3.7 GB and a 612 MB JSON over a 4 GiB file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "cli/terminal_output.h"
#include "cli_summary.h"
#include "process_runner.h"
#include "scratch_dir.h"
#include "target_files.h"

namespace disktest {
namespace {

using testing::ScratchDir;

constexpr std::int64_t Block = 512;

// disktest-cli verify --block 512 --json over a check file of bytes that lost everything.
testing::CliSummary VerifyLostFile(std::uintmax_t bytes) {
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "Chkfl.txt", bytes);
  return testing::RunCliWithJson({DISKTEST_CLI, "verify", "--block", "512"}, dir.Path());
}

TEST(CliVerifyMemory, StaysBoundedWhateverTheDamage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer holds freed memory back in its quarantine, so the resident "
                  "size grows without a leak; the plain build checks the bound";
#endif
  constexpr std::uintmax_t Small = 8 << 20;
  constexpr std::uintmax_t Large = 128 << 20;
  const auto small = VerifyLostFile(Small);
  const auto large = VerifyLostFile(Large);
  for (const auto* run : {&small, &large}) {
    EXPECT_EQ(run->process.exitCode, 1) << run->process.err;
    ASSERT_EQ(run->Lines().size(), cli::KeptLinesMaximum);
  }
  EXPECT_EQ(small.json["line_count"], Small / Block);
  EXPECT_EQ(large.json["line_count"], Large / Block);
  EXPECT_EQ(large.json["damage"]["lost_bytes"], Large);
  // 262,144 lines of about 60 characters: kept, they took more than 30 MB, and the JSON as much
  // again. The bound leaves room for the seconds of a slower machine and the allocator's ways.
  const long grownKiB = large.process.peakResidentKiB - small.process.peakResidentKiB;
  EXPECT_LT(grownKiB, 8 * 1024) << "from " << small.process.peakResidentKiB << " KiB to "
                                << large.process.peakResidentKiB << " KiB";
}

// Without --json every line is shown, the ones the JSON would not keep too.
TEST(CliVerifyMemory, StdoutGetsEveryLine) {
  ScratchDir dir;
  testing::MakeSparseImage(dir.Path() / "Chkfl.txt", 2 << 20);
  const auto result =
      testing::RunProcess({DISKTEST_CLI, "verify", "--block", "512"}, dir.Path());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), (2 << 20) / Block);
  const std::string last = "FileBuff Error At: 2,096,640(00001000) 2,096,640(00000000)\n";
  const std::size_t tail = std::min<std::size_t>(result.out.size(), 200);
  EXPECT_TRUE(result.out.ends_with(last)) << result.out.substr(result.out.size() - tail);
}

}  // namespace
}  // namespace disktest
