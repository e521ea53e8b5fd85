// The real disktest-cli on the fault file system: a medium that fails reads or writes, gives
// wrong data, or claims more room than it keeps. Each test runs cached, and unbuffered with 1, 4
// and 32 blocks in flight, which must all tell the same (the fault file system takes O_DIRECT;
// where a kernel refuses it, the unbuffered runs skip).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check_file.h"
#include "direct_io_probe.h"
#include "cli_summary.h"
#include "expected_damage.h"
#include "fault_mount.h"
#include "file_contents.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;
using testing::CliSummary;
using testing::ExpectedDamage;
using testing::FaultMount;
using testing::MismatchLine;
using testing::RunCliWithJson;
using testing::ScratchDir;
using testing::WriteCheckFile;

constexpr std::int64_t Block = 65536;
constexpr std::int64_t MiB = 1 << 20;
constexpr const char* CheckFile = "Chkfl.txt";

// 0: cached; else unbuffered with this queue depth.
class FaultFs : public ::testing::TestWithParam<int> {
 protected:
  bool Unbuffered() const { return GetParam() != 0; }

  // Mounts the fault file system over image_ with options; false (and the test skips) where
  // the machine has no FUSE for the test.
  bool Mount(std::vector<std::string> options, const std::string& name = CheckFile) {
    options.insert(options.begin(), {"--image", image_.string(), "--name", name});
    mount_ = std::make_unique<FaultMount>(FAULT_FS, mountFolder_, options);
    return mount_->Mounted();
  }

  // disktest-cli command in the mount (or with -C folder), with --unbuffered and the queue depth
  // in the unbuffered runs (a replay reads one record at a time), and the summary it printed.
  CliSummary Run(std::vector<std::string> args, const fs::path& folder = {}) {
    args.insert(args.begin(), DISKTEST_CLI);
    args.push_back("-C");
    args.push_back(folder.empty() ? mountFolder_.string() : folder.string());
    if (Unbuffered()) args.push_back("--unbuffered");
    const bool queued = Unbuffered() && args[1] != "replay";
    if (queued) args.insert(args.end(), {"--queue-depth", std::to_string(GetParam())});
    CliSummary run = RunCliWithJson(args, dir_.Path());
    // The blocks were in flight together, as asked: the run said the same as one at a time.
    if (queued && !run.Boxes().empty() && run.Boxes().front() != "Open File Error !") {
      EXPECT_EQ(run.json["blocks_in_flight"], GetParam()) << args[1];
    }
    return run;
  }

  // Whether a run was refused at its open because the mount does not take O_DIRECT.
  bool RefusedUnbuffered(const CliSummary& run) const {
    const auto boxes = run.Boxes();
    return Unbuffered() && !boxes.empty() && boxes.front() == "Open File Error !";
  }

  ScratchDir dir_;
  fs::path image_ = dir_.Path() / "medium.img";
  fs::path mountFolder_ = dir_.Path() / "mount";
  // Declared last: unmounted before the scratch folder goes.
  std::unique_ptr<FaultMount> mount_;
};

// Skips only where the machine has no FUSE; any other failure to mount fails the test.
#define MOUNT_OR_SKIP(...)                                                     \
  if (!Mount(__VA_ARGS__)) {                                                   \
    if (mount_->FuseMissing()) GTEST_SKIP() << mount_->Problem();              \
    FAIL() << mount_->Problem();                                               \
  }
// Skips only where the kernel itself takes no unbuffered open on the mount.
#define SKIP_IF_NO_DIRECT_IO(run)                                              \
  if (RefusedUnbuffered(run)) {                                                \
    if (const std::string problem = testing::NoUnbufferedOpenIn(mountFolder_); \
        !problem.empty()) {                                                    \
      GTEST_SKIP() << problem;                                                 \
    }                                                                          \
  }

TEST_P(FaultFs, AnHonestMediumWritesAndVerifiesClean) {
  MOUNT_OR_SKIP({"--capacity", std::to_string(MiB)});
  const auto write = Run({"write"});
  SKIP_IF_NO_DIRECT_IO(write);
  EXPECT_EQ(write.process.exitCode, 0) << write.process.err;
  EXPECT_EQ(write.Boxes(), std::vector<std::string>{"Disk Write Test: END !"});
  EXPECT_EQ(write.json["total_bytes"], MiB);
  EXPECT_EQ(write.json["total_size"], "1,048,576");
  EXPECT_EQ(write.json["run_state"], 1);

  const auto verify = Run({"verify"});
  EXPECT_EQ(verify.process.exitCode, 0) << verify.process.err;
  EXPECT_EQ(verify.Lines(), std::vector<std::string>{});
  EXPECT_EQ(verify.Boxes(), std::vector<std::string>{"Disk Read Test: END !"});
  EXPECT_EQ(verify.json["total_bytes"], MiB);
  EXPECT_EQ(verify.json["run_state"], 2);
  EXPECT_EQ(verify.json["damage"], ExpectedDamage(MiB, {}, std::nullopt));
  EXPECT_EQ(fs::file_size(mountFolder_ / CheckFile), static_cast<std::uintmax_t>(MiB));
}

// A medium that returns wrong data in one range, read back from a clean check file.
struct WrongData {
  const char* option;
  std::int64_t offset;
  std::int64_t length;
  std::vector<std::string> lines;
};

TEST_P(FaultFs, WrongDataIsOneLinePerDamagedBlockAtItsFirstWrongWord) {
  const std::vector<WrongData> cases = {
      // Word 5 of block 3 with its lowest bit turned over: 3 reads 2.
      {"--flip", 131072 + 20, 1, {MismatchLine(3, Block, 5, 2)}},
      // The last word of block 16 zeroed.
      {"--zero", MiB - 4, 4, {MismatchLine(16, Block, 16383, 0)}},
      // 0xFF over the end of block 1 and the start of block 2: one line each.
      {"--ones",
       Block - 8,
       16,
       {MismatchLine(1, Block, 16382, 0xFFFFFFFF), MismatchLine(2, Block, 0, 0xFFFFFFFF)}},
      // A flip in the middle of a word: the word is reported whole.
      {"--flip", 5 * Block + 4 * 100 + 2, 1, {MismatchLine(6, Block, 100, 0x00010006)}},
  };
  WriteCheckFile(image_, Block, 16);
  for (const WrongData& damage : cases) {
    SCOPED_TRACE(std::string(damage.option) + " at " + std::to_string(damage.offset));
    mount_.reset();
    MOUNT_OR_SKIP({"--capacity", std::to_string(MiB), damage.option,
                   std::to_string(damage.offset) + "+" + std::to_string(damage.length)});
    const auto verify = Run({"verify"});
    SKIP_IF_NO_DIRECT_IO(verify);
    EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
    EXPECT_EQ(verify.Lines(), damage.lines);
    EXPECT_EQ(verify.Boxes(), std::vector<std::string>{"Disk Read Test: END !"});
    EXPECT_EQ(verify.json["total_bytes"], MiB);
  }
}

// A read error inside block 4 that stays: the one block fails, is compared with what the buffer
// last held (block 3's data) and is the only one blamed; the verify reads on from the next block.
TEST_P(FaultFs, AReadErrorBlamesOnlyTheBlockThatFailed) {
  WriteCheckFile(image_, Block, 16);
  MOUNT_OR_SKIP(
      {"--capacity", std::to_string(MiB), "--read-error", std::to_string(3 * Block + 100) + "+1"});
  const auto verify = Run({"verify"});
  SKIP_IF_NO_DIRECT_IO(verify);
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  EXPECT_EQ(verify.Lines(), std::vector<std::string>{MismatchLine(4, Block, 0, 3)});
  EXPECT_EQ(verify.Boxes(),
            (std::vector<std::string>{"Disk Test: Read Error", "Disk Read Test: END !"}));
  EXPECT_EQ(verify.json["total_bytes"], MiB);
  // The verdict blames the failed read, not the stale data the line shows; read again in
  // pieces, only the sector (through the cache: the page) that holds the bad byte is lost.
  auto expected = ExpectedDamage(MiB, {{3 * Block, Block, "unreadable"}}, std::nullopt);
  const std::int64_t failed = Unbuffered() ? 512 : 4096;
  expected["exact"]["lost_bytes"] = failed;
  expected["exact"]["good_bytes"] = MiB - failed;
  expected["exact"]["classes"]["unreadable"] = failed;
  EXPECT_EQ(verify.json["damage"], expected);
}

// Lost bytes are counted to the sector and the bit, beside the block figures. Before, five
// flipped bits were 262,144 bytes changed and a 4 KiB unreadable range 65,536 bytes.
struct FineDamage {
  const char* name;
  std::vector<std::string> options;
  std::int64_t blockBytes;      // the block figure, as before
  std::int64_t exactBytes;      // to the word or the sector
  std::int64_t changedBits;
  std::int64_t changedWords;
  const char* kind;
};

TEST_P(FaultFs, LostBytesAreCountedToTheSectorAndTheBit) {
  const std::vector<FineDamage> cases = {
      {"FiveFlippedBitsInFourBlocks",
       {"--flip", std::to_string(Block + 8) + "+1", "--flip", std::to_string(Block + 100) + "+1",
        "--flip", std::to_string(4 * Block + 3) + "+1", "--flip",
        std::to_string(9 * Block + 4000) + "+1", "--flip", std::to_string(15 * Block) + "+1"},
       4 * Block, 20, 5, 5, "changed"},
      {"AnUnreadable4KiBRange",
       {"--read-error", std::to_string(6 * Block + 8192) + "+4096"},
       Block, 4096, 0, 0, "unreadable"},
  };
  WriteCheckFile(image_, Block, 16);
  for (const FineDamage& damage : cases) {
    SCOPED_TRACE(damage.name);
    mount_.reset();
    std::vector<std::string> options = {"--capacity", std::to_string(MiB)};
    options.insert(options.end(), damage.options.begin(), damage.options.end());
    MOUNT_OR_SKIP(options);
    const auto verify = Run({"verify"});
    SKIP_IF_NO_DIRECT_IO(verify);
    EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
    const auto& found = verify.json["damage"];
    EXPECT_EQ(found["lost_bytes"], damage.blockBytes);
    EXPECT_EQ(found["classes"][damage.kind], damage.blockBytes);
    EXPECT_EQ(found["exact"]["lost_bytes"], damage.exactBytes);
    EXPECT_EQ(found["exact"]["classes"][damage.kind], damage.exactBytes);
    EXPECT_EQ(found["exact"]["good_bytes"], MiB - damage.exactBytes);
    EXPECT_EQ(found["exact"]["changed_bits"], damage.changedBits);
    EXPECT_EQ(found["exact"]["changed_words"], damage.changedWords);
  }
}

// A medium whose real size is no whole number of blocks: the block at the edge holds the tail
// of one block and the head of the next (a wrap) or its own head and then zeros (a drop), and
// the real size comes out to the byte. Before, a wrap gave 2x or 4x the size, or none.
TEST_P(FaultFs, ARealSizeThatIsNoWholeNumberOfBlocksIsFoundToTheByte) {
  struct Period {
    const char* name;
    std::int64_t stored;
    const char* lose;
  };
  const std::vector<Period> periods = {
      {"WrapPlus4KiB", 16 * Block + 4096, "wrap"},
      {"WrapPlus512", 16 * Block + 512, "wrap"},
      {"WrapPlus32KiB", 16 * Block + 32768, "wrap"},
      {"DropPlus4KiB", 16 * Block + 4096, "drop"},
      {"DropPlus512", 16 * Block + 512, "drop"},
  };
  for (const Period& period : periods) {
    SCOPED_TRACE(period.name);
    mount_.reset();
    fs::remove(image_);
    MOUNT_OR_SKIP({"--capacity", std::to_string(4 * MiB), "--store",
                   std::to_string(period.stored), "--lose", period.lose});
    const auto write = Run({"write", "--size", "3M"});
    SKIP_IF_NO_DIRECT_IO(write);
    ASSERT_EQ(write.process.exitCode, 0) << write.process.err;
    const auto verify = Run({"verify"});
    EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
    const auto& capacity = verify.json["damage"]["capacity"];
    ASSERT_FALSE(capacity.is_null()) << verify.process.err;
    EXPECT_EQ(capacity["kind"], std::string(period.lose) + "s");
    EXPECT_EQ(capacity["real_bytes"], period.stored) << verify.process.err;
    if (std::string(period.lose) == "drop") {
      // The edge block's words that came back count as good.
      EXPECT_EQ(verify.json["damage"]["exact"]["good_bytes"], period.stored);
      EXPECT_EQ(verify.json["damage"]["exact"]["classes"]["zeroed"], 3 * MiB - period.stored);
    }
  }
}

// The kernel keeps the check file's pages across opens, as a local file system does: a verify
// through the cache read back what was written, from memory, and passed a medium that keeps a
// quarter of it. The write now ends on the medium and the verify drops the pages first.
TEST_P(FaultFs, AWrapBehindTheKeptPageCacheIsFound) {
  MOUNT_OR_SKIP({"--capacity", std::to_string(4 * MiB), "--store", std::to_string(MiB), "--lose",
                 "wrap", "--keep-cache", "yes"});
  const auto write = Run({"write"});
  SKIP_IF_NO_DIRECT_IO(write);
  EXPECT_EQ(write.process.exitCode, 0) << write.process.err;
  const auto verify = Run({"verify"});
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  const auto& damage = verify.json["damage"];
  EXPECT_EQ(damage["may_have_read_cache"], false);
  ASSERT_FALSE(damage["capacity"].is_null()) << verify.process.err;
  EXPECT_EQ(damage["capacity"]["kind"], "wraps");
  EXPECT_EQ(damage["capacity"]["real_bytes"], MiB);
}

// An increment of 0 mod 2^32 writes only zeros, so a medium that gives zeros back passes: the
// write and the verify say so on stderr, beside their boxes, and so does the verdict.
TEST_P(FaultFs, AnIncrementThatWritesOnlyZerosIsSaid) {
  for (const std::string increment : {"0", "4G"}) {
    SCOPED_TRACE(increment);
    mount_.reset();
    MOUNT_OR_SKIP({"--capacity", std::to_string(MiB), "--zero", "0+" + std::to_string(MiB)});
    const auto write = Run({"write", "--increment", increment});
    SKIP_IF_NO_DIRECT_IO(write);
    EXPECT_EQ(write.Boxes(), std::vector<std::string>{"Disk Write Test: END !"});
    EXPECT_NE(write.process.err.find("warning: an increment of 0 (mod 2^32) writes only zeros"),
              std::string::npos)
        << write.process.err;
    const auto verify = Run({"verify", "--increment", increment});
    EXPECT_EQ(verify.Boxes(), std::vector<std::string>{"Disk Read Test: END !"});
    EXPECT_NE(verify.process.err.find("warning: an increment of 0 (mod 2^32) writes only zeros"),
              std::string::npos);
    EXPECT_NE(verify.process.err.find("the zero class could not be seen"), std::string::npos)
        << verify.process.err;
    EXPECT_EQ(verify.json["damage"]["zeros_visible"], false);
  }
}

// A block of 1 to 3 bytes holds no whole word: nothing is compared, and the verdict says so
// instead of calling the bytes OK.
TEST_P(FaultFs, BlocksWithoutAWholeWordCompareNothing) {
  for (const std::string block : {"1", "2", "3"}) {
    SCOPED_TRACE(block);
    mount_.reset();
    fs::remove(image_);
    MOUNT_OR_SKIP({"--capacity", "4096", "--zero", "0+4096"});
    const auto write = Run({"write", "--block", block, "--size", "300"});
    SKIP_IF_NO_DIRECT_IO(write);
    const auto verify = Run({"verify", "--block", block});
    EXPECT_EQ(verify.Lines(), std::vector<std::string>{});
    const auto& damage = verify.json["damage"];
    EXPECT_GT(damage["checked_bytes"].get<std::int64_t>(), 0);
    EXPECT_EQ(damage["exact"]["compared_bytes"], 0);
    EXPECT_EQ(damage["exact"]["good_bytes"], 0);
    EXPECT_NE(verify.process.err.find("verdict: nothing was compared"), std::string::npos)
        << verify.process.err;
    EXPECT_EQ(verify.process.err.find(" OK"), std::string::npos) << verify.process.err;
  }
}

// A write error inside block 4: that block is a box and nothing of it reaches the medium; the
// next block goes where its number says, so the verify blames block 4 alone.
TEST_P(FaultFs, AWriteErrorLeavesItsBlockUnwrittenAndTheRestInPlace) {
  MOUNT_OR_SKIP({"--capacity", std::to_string(MiB), "--write-error",
                 std::to_string(3 * Block + 4000) + "+1"});
  const auto write = Run({"write"});
  SKIP_IF_NO_DIRECT_IO(write);
  EXPECT_EQ(write.process.exitCode, 1) << write.process.err;
  EXPECT_EQ(write.Boxes(),
            (std::vector<std::string>{"Disk Test: Write Error", "Disk Write Test: END !"}));
  EXPECT_EQ(write.Lines(), std::vector<std::string>{});
  EXPECT_EQ(write.json["total_bytes"], MiB) << "a failed block is counted as written";
  EXPECT_EQ(fs::file_size(mountFolder_ / CheckFile), static_cast<std::uintmax_t>(MiB));
  const auto failed = testing::ReadBytes(image_, 3 * Block, Block);
  EXPECT_EQ(std::count(failed.begin(), failed.end(), 0), Block) << "block 4 reached the medium";
  const auto verify = Run({"verify"});
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  EXPECT_EQ(verify.Lines(), std::vector<std::string>{MismatchLine(4, Block, 0, 0)});
}

// The room runs out after the free space was measured: every block from there fails on its
// own, each a box, and the blocks before stay as they were written.
TEST_P(FaultFs, AMediumThatFillsUpMidWriteFailsEveryBlockFromThere) {
  MOUNT_OR_SKIP({"--capacity", std::to_string(MiB), "--no-space",
                 std::to_string(8 * Block) + "+" + std::to_string(MiB - 8 * Block)});
  const auto write = Run({"write"});
  SKIP_IF_NO_DIRECT_IO(write);
  EXPECT_EQ(write.process.exitCode, 1) << write.process.err;
  std::vector<std::string> boxes(MiB / Block - 8, "Disk Test: Write Error");
  boxes.push_back("Disk Write Test: END !");
  EXPECT_EQ(write.Boxes(), boxes);
  EXPECT_EQ(write.json["total_bytes"], MiB) << "a failed block is counted as written";
  EXPECT_EQ(fs::file_size(mountFolder_ / CheckFile), static_cast<std::uintmax_t>(8 * Block));
  const auto verify = Run({"verify"});
  EXPECT_EQ(verify.process.exitCode, 0) << verify.process.err;
  EXPECT_EQ(verify.json["total_bytes"], 8 * Block);
  EXPECT_EQ(verify.Lines(), std::vector<std::string>{});
}

// A medium that claims 4 MiB and keeps 1 MiB: the write fills the claimed room without a
// complaint, and only the verify finds out.
TEST_P(FaultFs, AWrappingCapacityShowsAsBlocksOverwrittenByLaterOnes) {
  MOUNT_OR_SKIP(
      {"--capacity", std::to_string(4 * MiB), "--store", std::to_string(MiB), "--lose", "wrap"});
  const auto write = Run({"write"});
  SKIP_IF_NO_DIRECT_IO(write);
  EXPECT_EQ(write.process.exitCode, 0) << write.process.err;
  EXPECT_EQ(write.json["total_size"], "4,194,304");
  EXPECT_EQ(write.json["total_bytes"], 4 * MiB);

  const auto verify = Run({"verify"});
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  // Block k shares its place with blocks k +- 16; the last of them written, 48 + (k - 1) % 16 +
  // 1, is what every block reads.
  std::vector<std::string> lines;
  for (std::int64_t k = 1; k <= 48; ++k) {
    lines.push_back(MismatchLine(k, Block, 0, static_cast<std::uint32_t>(48 + (k - 1) % 16 + 1)));
  }
  EXPECT_EQ(verify.Lines(), lines);
  EXPECT_EQ(verify.Boxes(), std::vector<std::string>{"Disk Read Test: END !"});
  EXPECT_EQ(verify.json["total_bytes"], 4 * MiB);
  // Each MiB of the first three holds the last MiB's data, one extent each (the distance to
  // the source changes between them); the shortest distance is the real size.
  EXPECT_EQ(verify.json["damage"], ExpectedDamage(4 * MiB,
                                                  {{0, MiB, "overwritten", 3 * MiB},
                                                   {MiB, MiB, "overwritten", 3 * MiB},
                                                   {2 * MiB, MiB, "overwritten", 3 * MiB}},
                                                  {{"wraps", MiB, 0}}));
}

TEST_P(FaultFs, ADroppingCapacityShowsAsZeroedBlocksBeyondWhatItKeeps) {
  MOUNT_OR_SKIP(
      {"--capacity", std::to_string(4 * MiB), "--store", std::to_string(MiB), "--lose", "drop"});
  const auto write = Run({"write", "--size", "3M"});
  SKIP_IF_NO_DIRECT_IO(write);
  EXPECT_EQ(write.process.exitCode, 0) << write.process.err;
  EXPECT_EQ(write.json["total_size"], "3,145,728");

  const auto verify = Run({"verify"});
  EXPECT_EQ(verify.process.exitCode, 1) << verify.process.err;
  std::vector<std::string> lines;
  for (std::int64_t k = 17; k <= 48; ++k) lines.push_back(MismatchLine(k, Block, 0, 0));
  EXPECT_EQ(verify.Lines(), lines);
  EXPECT_EQ(verify.json["total_bytes"], 3 * MiB);
  const auto dropped =
      ExpectedDamage(3 * MiB, {{MiB, 2 * MiB, "zeroed"}}, {{"drops", MiB, MiB}});
  EXPECT_EQ(verify.json["damage"], dropped);
  // The unattended verify raises one box per damaged block before its restart step.
  const auto unattended = Run({"verify", "--size", "3M", "--no-restart"});
  EXPECT_EQ(unattended.Lines(), lines);
  const auto boxes = unattended.Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Disk Test: Test Read Error"), 32);
  EXPECT_EQ(boxes.back(), "Disk Read Test: END !");
  // The file holds all 3 MiB the size asks for (1 MiB of the claimed room is still free), so
  // no tail is missing: the same verdict.
  EXPECT_EQ(unattended.json["damage"], dropped);
}

// The random read test against an image on the fault file system: every request meets the
// read error, so every read is a box and is still counted.
TEST_P(FaultFs, RandomReadsThatFailAreEachABoxAndStillCounted) {
  // Requests start within the first 32 KiB of a target below 4 GiB.
  MOUNT_OR_SKIP({"--capacity", std::to_string(16 * MiB), "--length", std::to_string(16 * MiB),
                 "--read-error", "0+" + std::to_string(96 * 1024)},
                "image.img");
  const auto random = Run({"random", "--target", (mountFolder_ / "image.img").string(), "--request",
                           "64K", "--seconds", "1"},
                          dir_.Path());
  SKIP_IF_NO_DIRECT_IO(random);
  EXPECT_EQ(random.process.exitCode, 1) << random.process.err;
  // The summary keeps only the first boxes; the counts hold every one.
  std::map<std::string, std::int64_t> counts;
  for (const auto& counted : random.json["box_counts"]) {
    counts[counted["text"].get<std::string>()] += counted["count"].get<std::int64_t>();
  }
  ASSERT_EQ(counts.size(), 2u) << random.process.err;
  EXPECT_EQ(counts["END !"], 1);
  ASSERT_GE(counts["Read Error"], 1);
  EXPECT_EQ(random.Boxes().back(), counts["Read Error"] < 300 ? "END !" : "Read Error");
  // Stop sets the shared count back to 0; the run's own count holds every read.
  EXPECT_EQ(random.json["bytes_moved"], counts["Read Error"] * Block);
  EXPECT_EQ(random.json["total_size"], "16,777,216");
  EXPECT_EQ(random.json["run_state"], 3);
}

TEST_P(FaultFs, RandomReadsOnAnHonestMediumReportNothing) {
  MOUNT_OR_SKIP({"--capacity", std::to_string(16 * MiB), "--length", std::to_string(16 * MiB)},
                "image.img");
  const auto random = Run({"random", "--target", (mountFolder_ / "image.img").string(), "--request",
                           "64K", "--seconds", "1"},
                          dir_.Path());
  SKIP_IF_NO_DIRECT_IO(random);
  EXPECT_EQ(random.process.exitCode, 0) << random.process.err;
  EXPECT_EQ(random.Boxes(), std::vector<std::string>{"END !"});
  EXPECT_GT(random.json["bytes_moved"].get<std::int64_t>(), 0);
}

// The trace replay against an image with one bad place: only the record that reads it fails,
// and only the records read count; records beyond the target fold into it.
TEST_P(FaultFs, ReplayFailsExactlyTheRecordThatReadsTheBadPlace) {
  constexpr std::int64_t Size = 16 * MiB;
  constexpr std::uint32_t Span = (Size - 8192) / 512;
  MOUNT_OR_SKIP({"--capacity", std::to_string(Size), "--length", std::to_string(Size),
                 "--read-error", std::to_string(1000 * 512 + 100) + "+1"},
                "image.img");
  {
    std::ofstream log(dir_.Path() / "KubDiskTest.Log", std::ios::binary);
    const std::uint32_t records[] = {0,           4096,     // clean
                                     1000,        4096,     // the bad place
                                     Span,        8192,     // the last 8 KiB of the target
                                     Span + 1000, 4096,     // folds onto sector 1000
                                     2000,        131072};  // longer than the 64 KiB block
    log.write(reinterpret_cast<const char*>(records), sizeof records);
  }
  const auto replay =
      Run({"replay", "--target", (mountFolder_ / "image.img").string()}, dir_.Path());
  SKIP_IF_NO_DIRECT_IO(replay);
  EXPECT_EQ(replay.process.exitCode, 1) << replay.process.err;
  EXPECT_EQ(replay.Boxes(), (std::vector<std::string>{"Read Error", "Read Error", "END !"}));
  EXPECT_EQ(replay.json["total_bytes"], 4096 + 8192 + 131072);
  EXPECT_EQ(replay.json["total_size"], "16,777,216");
  EXPECT_EQ(replay.json["run_state"], 4);
}

INSTANTIATE_TEST_SUITE_P(CachedAndUnbuffered, FaultFs, ::testing::Values(0, 1, 4, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("Cached")
                                                  : "UnbufferedDepth" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace disktest
