/*
 * Runs the verify worker over small check files on disk and looks at what it leaves behind. A test
 * writes Chkfl.txt, may overwrite words in it, runs the worker through the harness, and then
 * compares the recorded list lines, boxes, byte total, run state and reads of the fake host. The
 * file has to be in its final shape before the run starts, unless a failure to open it is what is
 * tested. The later tests cover unattended mode, where damage also raises boxes and a restart step
 * follows.
 */
#include "direct_io_probe.h"
#include "workers/verify_worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "check_file.h"
#include "core/restart_step.h"
#include "core/run_control.h"
#include "fake_host.h"
#include "file_contents.h"
#include "platform/instance_posts.h"
#include "platform/restart_standin.h"
#include "scratch_dir.h"
#include "worker_harness.h"
#include "workers/sequential_write_worker.h"

namespace disktest {
namespace {

using testing::BytesOf;
using testing::FakeHost;
using testing::NoCaption;
using testing::RecordedBox;
using testing::PutWord;
using testing::ScratchDir;
using testing::WriteCheckFile;

// The closing box: it comes last in the box lists below, after failures as well as after a clean
// verify.
const RecordedBox endBox{"END !", "Disk Read Test"};
const RecordedBox openErrorBox{"Open File Error !", NoCaption};
const RecordedBox testReadErrorBox{"Test Read Error", "Disk Test"};

using VerifyRun = testing::WorkerRun<VerifyWorker>;

// Block and word both count from 0, so the word lies at byte block * block size + 4 * word. An
// undamaged block of index n holds the value n + 1 when the increment is 1.
struct Damage {
  std::size_t block;
  std::size_t word;
  std::uint32_t value;
};

// The block size is text, as the worker's settings take it. A line gives the block's offset with
// the expected value, then the offset of the first wrong word with the value found there. For word
// 5 of block index 2 that is 2 * 65536 = 131,072 with 3, and 131,072 + 4 * 5 = 131,092 with the
// damaged value.
struct DamageCase {
  const char* name;
  const char* block;
  std::size_t blocks;
  std::vector<Damage> damages;
  std::vector<std::string> lines;
};

class VerifyDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(VerifyDamage, ListsEachDamagedBlockOnceAtItsFirstWrongWord) {
  const DamageCase& c = GetParam();
  VerifyRun verify;
  // stoul stops at the first character that is no digit, so the table must give sizes in plain
  // bytes: "64K" would become 64 here.
  const auto blockSize = static_cast<std::size_t>(std::stoul(c.block));
  WriteCheckFile(blockSize, c.blocks, 1);
  for (const Damage& damage : c.damages) {
    PutWord(static_cast<std::int64_t>(damage.block * blockSize + 4 * damage.word), damage.value);
  }
  // Taken after the damage is in place, so that a later difference can only come from the run.
  const auto written = BytesOf("Chkfl.txt");
  verify.Run(c.block, "1");
  EXPECT_EQ(verify.events->Lines(), c.lines);
  EXPECT_EQ(verify.events->Boxes(), std::vector<RecordedBox>{endBox});
  EXPECT_EQ(verify.state.RunState.load(), VerifyDone);
  // Damaged blocks count towards the total like good ones; a mismatch does not end the verify
  // early.
  EXPECT_EQ(verify.state.TotalBytes.load(), static_cast<std::int64_t>(c.blocks * blockSize));
  EXPECT_EQ(BytesOf("Chkfl.txt"), written) << "the verify changed the check file";
  EXPECT_EQ(verify.Restarts(), 0);
}

// The rows put damage at the first, middle and last word of the first, middle and last block, to
// catch a comparison that starts late or stops early. With several wrong words in a block the
// lowest one is listed, whatever order they were written in: words 100, 50 and 16383 give word 50,
// at 65,536 + 200 = 65,736. A block of 1001 bytes has 250 whole words, so its last compared word
// is 249, at 2,002 + 996 = 2,998. A block of 3 bytes has no whole word, so nothing in it is
// compared.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyDamage,
    ::testing::Values(
        DamageCase{"CleanFile", "65536", 5, {}, {}},
        DamageCase{"WordFiveOfBlockThree",
                   "65536",
                   4,
                   {{2, 5, 0xFFFFFFFF}},
                   {"FileBuff Error At: 131,072(00000003) 131,092(FFFFFFFF)"}},
        DamageCase{"FirstWordOfFirstBlock",
                   "65536",
                   5,
                   {{0, 0, 0}},
                   {"FileBuff Error At: 0(00000001) 0(00000000)"}},
        DamageCase{"MiddleWordOfFirstBlock",
                   "65536",
                   5,
                   {{0, 8192, 0x12345678}},
                   {"FileBuff Error At: 0(00000001) 32,768(12345678)"}},
        DamageCase{"LastWordOfFirstBlock",
                   "65536",
                   5,
                   {{0, 16383, 0xabcdef01}},
                   {"FileBuff Error At: 0(00000001) 65,532(ABCDEF01)"}},
        DamageCase{"FirstWordOfMiddleBlock",
                   "65536",
                   5,
                   {{2, 0, 0}},
                   {"FileBuff Error At: 131,072(00000003) 131,072(00000000)"}},
        DamageCase{"MiddleWordOfMiddleBlock",
                   "65536",
                   5,
                   {{2, 8192, 7}},
                   {"FileBuff Error At: 131,072(00000003) 163,840(00000007)"}},
        DamageCase{"LastWordOfMiddleBlock",
                   "65536",
                   5,
                   {{2, 16383, 2}},
                   {"FileBuff Error At: 131,072(00000003) 196,604(00000002)"}},
        DamageCase{"FirstWordOfLastBlock",
                   "65536",
                   5,
                   {{4, 0, 4}},
                   {"FileBuff Error At: 262,144(00000005) 262,144(00000004)"}},
        DamageCase{"MiddleWordOfLastBlock",
                   "65536",
                   5,
                   {{4, 8192, 0x80000005}},
                   {"FileBuff Error At: 262,144(00000005) 294,912(80000005)"}},
        DamageCase{"LastWordOfLastBlock",
                   "65536",
                   5,
                   {{4, 16383, 0xDEADBEEF}},
                   {"FileBuff Error At: 262,144(00000005) 327,676(DEADBEEF)"}},
        DamageCase{"TwoWordsInOneBlockGiveOneLine",
                   "65536",
                   3,
                   {{1, 100, 0}, {1, 50, 9}, {1, 16383, 0}},
                   {"FileBuff Error At: 65,536(00000002) 65,736(00000009)"}},
        DamageCase{"FirstMiddleAndLastBlocks",
                   "65536",
                   5,
                   {{0, 16383, 0}, {2, 8192, 0}, {2, 9000, 0}, {4, 0, 0}},
                   {"FileBuff Error At: 0(00000001) 65,532(00000000)",
                    "FileBuff Error At: 131,072(00000003) 163,840(00000000)",
                    "FileBuff Error At: 262,144(00000005) 262,144(00000000)"}},
        DamageCase{"SecondWordOfAnEightByteBlock",
                   "8",
                   3,
                   {{0, 1, 0}},
                   {"FileBuff Error At: 0(00000001) 4(00000000)"}},
        DamageCase{"BlockWithASpareByte",
                   "1001",
                   3,
                   {{1, 3, 0}},
                   {"FileBuff Error At: 1,001(00000002) 1,013(00000000)"}},
        DamageCase{"LastWordBeforeTheSpareByte",
                   "1001",
                   3,
                   {{2, 249, 0}},
                   {"FileBuff Error At: 2,002(00000003) 2,998(00000000)"}},
        DamageCase{"BlockOfThreeBytesComparesNothing", "3", 4, {}, {}}),
    [](const auto& info) { return info.param.name; });

// 1001 bytes are 250 words and one byte over. That byte ends each block, at 1000, 2001 and 3002,
// and takes no part in the comparison, though it still counts in the 3003 bytes verified.
TEST(Verify, ASpareByteOfAnyValueIsNeverCompared) {
  VerifyRun verify;
  WriteCheckFile(1001, 3, 1);
  std::fstream file("Chkfl.txt", std::ios::binary | std::ios::in | std::ios::out);
  for (const std::int64_t spare : {1000, 2001, 3002}) {
    file.seekp(spare);
    file.put('\0');
  }
  // Closing flushes the stream; otherwise the zeros could still sit in its buffer while the verify
  // reads the file.
  file.close();
  verify.Run("1001", "1");
  EXPECT_TRUE(verify.events->Lines().empty());
  EXPECT_EQ(verify.state.TotalBytes.load(), 3003);
}

// The size "4K" means 4096 bytes. Checking position and length of each read shows that no block is
// skipped, split or read twice when nothing fails.
TEST(Verify, ReadsEachBlockOnceInOrderWithOneCall) {
  VerifyRun verify;
  WriteCheckFile(4096, 6, 1);
  verify.Run("4K", "1");
  const auto reads = verify.host->Reads();
  ASSERT_EQ(reads.size(), 6u);
  for (std::size_t k = 0; k < reads.size(); ++k) {
    EXPECT_EQ(reads[k].position, static_cast<std::int64_t>(4096 * k));
    EXPECT_EQ(reads[k].length, 4096u);
  }
  EXPECT_EQ(verify.events->Text(Control::Total_Size), "24,576");
}

// The expected value comes from the verify's own settings, not from the file. With increment 0 it
// is 0 for each block, while the file holds 1, 2 and 3, so all three are listed at their first
// word.
TEST(Verify, OtherSettingsThanTheWritesReportEveryBlock) {
  {
    VerifyRun verify;
    WriteCheckFile(4096, 3, 1);
    verify.Run("4K", "0");
    EXPECT_EQ(verify.events->Lines(),
              (std::vector<std::string>{"FileBuff Error At: 0(00000000) 0(00000001)",
                                        "FileBuff Error At: 4,096(00000000) 4,096(00000002)",
                                        "FileBuff Error At: 8,192(00000000) 8,192(00000003)"}));
  }
  {
    // Blocks of 8K over a file of 4K blocks: each second half holds the next value.
    VerifyRun verify;
    WriteCheckFile(4096, 4, 1);
    // The first 8K block expects 1 and finds it up to 4,096, where the file's second block holds
    // 2. The second 8K block expects 2 but starts on the file's third block, so it is wrong from
    // its first word.
    verify.Run("8K", "1");
    EXPECT_EQ(verify.events->Lines(),
              (std::vector<std::string>{"FileBuff Error At: 0(00000001) 4,096(00000002)",
                                        "FileBuff Error At: 8,192(00000002) 8,192(00000003)"}));
  }
}

TEST(Verify, WhatTheWriteWroteVerifiesClean) {
  VerifyRun verify;
  // Room for 999 whole blocks of 1001 bytes, 999,999 in all; the byte left over is too little for
  // another block.
  verify.host->freeBytes = 1000000;
  // Prepare only sets up a run, so the write worker can be called on it directly. Block size and
  // increment must match those of the verify below, or the blocks would be listed as damaged.
  auto write = verify.Prepare("1001", "3");
  ASSERT_NE(write, nullptr);
  SequentialWriteWorker(*write);
  verify.Run("1001", "3");
  EXPECT_TRUE(verify.events->Lines().empty());
  EXPECT_EQ(verify.state.TotalBytes.load(), 999 * 1001);
}

// The bytes verified and the size shown differ when the file ends inside a block: 10,000 bytes in
// blocks of 4096 give two blocks, 8,192 bytes verified, while the total shown stays "10,000".
struct SizeCase {
  const char* name;
  std::int64_t fileSize;
  const char* block;
  std::int64_t verified;
  const char* totalSize;
};

class VerifyFileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(VerifyFileSize, ReadsWholeBlocksOfTheFilesOwnSizeOnly) {
  const SizeCase& c = GetParam();
  VerifyRun verify;
  // The file starts with 8 * 4096 = 32,768 bytes, the largest size in the table, so resizing only
  // cuts it and never adds zeros that would be listed as damage.
  WriteCheckFile(4096, 8, 1);
  std::filesystem::resize_file("Chkfl.txt", static_cast<std::uintmax_t>(c.fileSize));
  verify.Run(c.block, "1", 5000);  // a size limit below the file's size changes nothing
  EXPECT_TRUE(verify.events->Lines().empty());
  EXPECT_EQ(verify.state.TotalBytes.load(), c.verified);
  const std::int64_t blockSize = std::stoll(c.block);
  // A tail shorter than a block gets no read at all. For 10 bytes in blocks of 3 that makes three
  // reads and leaves one byte out.
  EXPECT_EQ(verify.host->Reads().size(), static_cast<std::size_t>(c.verified / blockSize));
  EXPECT_EQ(verify.events->Text(Control::Total_Size), c.totalSize);
  EXPECT_EQ(verify.state.RunState.load(), VerifyDone);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerifyFileSize,
    ::testing::Values(SizeCase{"WholeBlocks", 32768, "4096", 32768, "32,768"},
                      SizeCase{"TruncatedInsideABlock", 10000, "4096", 8192, "10,000"},
                      SizeCase{"ShorterThanOneBlock", 4095, "4096", 0, "4,095"},
                      SizeCase{"EmptyFile", 0, "4096", 0, "0"},
                      SizeCase{"TinyBlocks", 10, "3", 9, "10"}),
    [](const auto& info) { return info.param.name; });

// The first pass has no check file, the second one that may only be read. Both end in the same
// open error, since the verify opens the file for writing too. No size is shown and nothing is
// read, yet the run still reaches VerifyDone with its closing box.
TEST(Verify, AFileThatCannotBeOpenedForWritingIsAnOpenError) {
  for (const bool readOnly : {false, true}) {
    VerifyRun verify;
    if (readOnly) {
      WriteCheckFile(4096, 2, 1);
      std::filesystem::permissions("Chkfl.txt", std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
    }
    verify.Run("4K", "1");
    EXPECT_EQ(verify.events->Boxes(), (std::vector<RecordedBox>{openErrorBox, endBox})) << readOnly;
    EXPECT_EQ(verify.state.RunState.load(), VerifyDone);
    EXPECT_EQ(verify.events->Text(Control::Total_Size), "");
    EXPECT_TRUE(verify.host->Reads().empty());
    EXPECT_EQ(verify.Restarts(), 0);
  }
}

TEST(Verify, AFailedReadIsReportedAndTheFollowingBlocksStayInStep) {
  VerifyRun verify;
  WriteCheckFile(4096, 4, 1);
  // Reads count from 1, so this fails the first attempt at the block at 4,096.
  verify.host->failReadNumber = 2;
  verify.Run("4K", "1");
  // The failed block is compared with what the data block still holds: the first block.
  // Before, the position stayed behind the failed block and every later block was listed too.
  EXPECT_EQ(verify.events->Lines(),
            std::vector<std::string>{"FileBuff Error At: 4,096(00000002) 4,096(00000001)"});
  EXPECT_EQ(verify.events->Boxes(),
            (std::vector<RecordedBox>{{"Read Error", "Disk Test"}, endBox}));
  // The block whose read failed is counted as well: 4 * 4096.
  EXPECT_EQ(verify.state.TotalBytes.load(), 16384);
  // The failed block is read once more, which finds its data whole.
  const auto reads = verify.host->Reads();
  // Four blocks and one repeat. The repeat comes straight after the failed read, which puts it at
  // index 2, ahead of the blocks at 8,192 and 12,288.
  ASSERT_EQ(reads.size(), 5u);
  EXPECT_EQ(reads[2].position, 4096);
  EXPECT_EQ(reads[3].position, 8192);
  EXPECT_EQ(reads[4].position, 12288);
}

// Here the file opens, but without its size the number of blocks is unknown, so the worker reads
// none and says so in a box instead of passing for a clean verify.
TEST(Verify, AFailedSizeQueryEndsTheTestWithAClearBox) {
  VerifyRun verify;
  WriteCheckFile(4096, 2, 1);
  verify.host->failFileSize = true;
  verify.Run("4K", "1");
  EXPECT_EQ(verify.events->Boxes(),
            (std::vector<RecordedBox>{
                {"Size of the check file unknown: nothing is verified.", "Disk Test"}, endBox}));
  EXPECT_TRUE(verify.host->Reads().empty());
  EXPECT_EQ(verify.state.RunState.load(), VerifyDone);
}

TEST(Verify, WithoutTheSystemCache) {
  VerifyRun verify;
  WriteCheckFile(65536, 4, 1);
  // Word 2 of the second block, at 65,536 + 8 = 65,544. One damaged word proves that the
  // unbuffered path really compares data, which a clean file would not show.
  PutWord(65536 + 8, 0);
  // Not every file system accepts unbuffered opens, so the test is skipped with the reason where
  // the probe finds a problem.
  if (const std::string problem = testing::NoUnbufferedOpenIn("."); !problem.empty()) {
    GTEST_SKIP() << problem;
  }
  verify.open.unbuffered = true;
  verify.Run("64K", "1");
  EXPECT_EQ(verify.events->Lines(),
            std::vector<std::string>{"FileBuff Error At: 65,536(00000002) 65,544(00000000)"});
  EXPECT_EQ(verify.events->Boxes(), std::vector<RecordedBox>{endBox});
}

// Unattended mode: a box for each damaged block, and the restart step at the end, whatever
// happened, before "END !".
class UnattendedVerify : public ::testing::Test {
 protected:
  // The callback stands in for the restart step. It notes the decision and how many boxes had been
  // raised by then, which lets a test tell whether the step ran before or after a given box.
  void SetUp() override {
    verify_.restart = {true, [this](RestartDecision decision) {
                         decisions_.push_back(decision);
                         boxesAtDecision_ = verify_.events->Boxes().size();
                       }};
  }

  VerifyRun verify_;
  std::vector<RestartDecision> decisions_;
  std::size_t boxesAtDecision_ = 0;
};

// Damages word 0 of the first block and word 5 of the last. Each gives a list line and a box; the
// count of 2 at the decision shows that both boxes came before the restart step and the closing
// box after it.
TEST_F(UnattendedVerify, EachDamagedBlockRaisesABoxThenTheRestartStepRuns) {
  WriteCheckFile(4096, 4, 1);
  PutWord(0, 0);
  PutWord(3 * 4096 + 20, 0);
  verify_.Run("4K", "1", 4096);
  EXPECT_EQ(verify_.events->Lines().size(), 2u);
  EXPECT_EQ(verify_.events->Boxes(),
            (std::vector<RecordedBox>{testReadErrorBox, testReadErrorBox, endBox}));
  EXPECT_EQ(decisions_, std::vector<RestartDecision>{RestartDecision::SoleInstance});
  EXPECT_EQ(boxesAtDecision_, 2u) << "the restart step comes after the damage and before END !";
  EXPECT_EQ(verify_.Restarts(), 1);
}

// Neither run verifies a block: the first finds no file, the second an empty one. The restart step
// still runs once for each, and both counts add up over the two runs. The size limits 1 and -1
// show that a negative limit is unattended as well.
TEST_F(UnattendedVerify, TheRestartStepRunsAfterAnOpenFailureAndAnEmptyFile) {
  verify_.Run("4K", "1", 1);
  EXPECT_EQ(verify_.events->Boxes(), (std::vector<RecordedBox>{openErrorBox, endBox}));
  WriteCheckFile(4096, 0, 1);
  verify_.Run("4K", "1", -1);
  EXPECT_EQ(verify_.Restarts(), 2);
  EXPECT_EQ(decisions_.size(), 2u);
}

TEST_F(UnattendedVerify, TheRestartStepRunsAfterStop) {
  WriteCheckFile(4096, 4, 1);
  // Prepare and the worker are called apart so that Stop falls between them. The worker then
  // starts with the stop already set: it reads nothing, but still takes the restart step and ends
  // in VerifyDone.
  auto run = verify_.Prepare("4K", "1", 4096);
  ASSERT_NE(run, nullptr);
  Stop(verify_.state);
  VerifyWorker(*run);
  EXPECT_TRUE(verify_.host->Reads().empty());
  EXPECT_EQ(verify_.state.RunState.load(), VerifyDone);
  EXPECT_EQ(verify_.Restarts(), 1);
}

// A size limit of 0 means attended. The damaged word still gives its list line, but the only box
// is the closing one, so a long list of damage does not pile up boxes in front of the user.
TEST(Verify, AttendedModeNeitherRaisesBoxesForDamageNorRestarts) {
  VerifyRun verify;
  WriteCheckFile(4096, 2, 1);
  PutWord(4, 0);
  verify.Run("4K", "1", 0);
  EXPECT_EQ(verify.events->Lines().size(), 1u);
  EXPECT_EQ(verify.events->Boxes(), std::vector<RecordedBox>{endBox});
  EXPECT_EQ(verify.Restarts(), 0);
}

}  // namespace
}  // namespace disktest
