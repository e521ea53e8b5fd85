/*
 * Fills in RunOutcome and its damage report by hand and compares the lines VerdictText makes of
 * them, word for word. The bottom line for a person comes first, then the verdict with its counts,
 * then details such as the kinds of loss, the damaged range and the medium's size. When a run
 * could not check anything and recorded no loss, the verdict is the only line. The last tests
 * cover two helpers directly: MediumSizeOf, which works out what the medium holds, and
 * BytesInUnits, which words the sizes.
 */
#include "cli/verdict_text.h"

#include <gtest/gtest.h>

#include "core/human_size.h"
#include "core/medium_size.h"

namespace disktest::cli {
namespace {

using Lines = std::vector<std::string>;

// The report starts with a block size and no counts. Each test then sets the written and checked
// amounts itself, since the text takes its numbers from them.
RunOutcome WithReport(std::int64_t blockSize) {
  RunOutcome outcome;
  outcome.damage.emplace(blockSize);
  return outcome;
}

TEST(VerdictText, SaysWhyNothingWasVerified) {
  RunOutcome unopened = WithReport(4096);
  unopened.openFailed = true;
  EXPECT_EQ(VerdictText(unopened, std::nullopt),
            Lines{"verdict: nothing was verified: the check file could not be opened"});
  RunOutcome unmeasured = WithReport(4096);
  unmeasured.measureFailed = true;
  EXPECT_EQ(VerdictText(unmeasured, std::nullopt),
            Lines{"verdict: nothing was verified: the size of the check file is unknown"});
  // 4,095 is one byte short of a block. The next check passes 8,192, room for two blocks, and gets
  // the other reason because no bytes were marked as checked.
  EXPECT_EQ(VerdictText(WithReport(4096), 4095),
            Lines{"verdict: nothing was verified: the check file holds no whole block of 4,096 "
                  "bytes"});
  EXPECT_EQ(VerdictText(WithReport(4096), 8192),
            Lines{"verdict: nothing was verified: no block was read"});
}

TEST(VerdictText, ALostTailAfterNothingChecked) {
  RunOutcome outcome = WithReport(4096);
  outcome.damage->SetWrittenBlocks(4);
  // The lost tail is recorded although the file now has size 0, so the text has a bottom line and
  // a loss besides "nothing was verified". Four blocks of 4,096 make 16,384 bytes, and the last
  // damaged offset is the start of the fourth block: 3 * 4,096 = 12,288.
  outcome.damage->AddLostTail(0, 4 * 4096);
  EXPECT_EQ(VerdictText(outcome, 0),
            (Lines{"bottom line: the medium is fake: nothing written beyond 0 bytes of the "
                   "check file came back; how much it holds needs a record of the write "
                   "(disktest-cli check)",
                   "verdict: nothing was verified: the check file holds no whole block of 4,096 "
                   "bytes",
                   "  lost 16,384 bytes:", "    missing 16,384 bytes",
                   "  first damaged block at offset 0, last at offset 12,288",
                   "  capacity: the medium drops data: nothing written from offset 0 bytes of "
                   "the check file on came back",
                   "  size: the file system's size is not known; what the medium holds needs a "
                   "record of the write"}));
}

// Over a device the verdict names the device, not a check file it never had, and the size the
// device itself announces.
TEST(VerdictText, NamesTheDeviceThePatternWentOver) {
  RunOutcome unopened = WithReport(4096);
  unopened.openFailed = true;
  EXPECT_EQ(VerdictText(unopened, std::nullopt, {}, PatternPlace::Device),
            Lines{"verdict: nothing was verified: the device could not be opened"});
  EXPECT_EQ(VerdictText(WithReport(4096), 4095, {}, PatternPlace::Device),
            Lines{"verdict: nothing was verified: the device holds no whole block of 4,096 "
                  "bytes"});
  // The same loss as with a check file above, so only the place named and the size line may
  // differ.
  RunOutcome outcome = WithReport(4096);
  outcome.damage->SetWrittenBlocks(4);
  outcome.damage->AddLostTail(0, 4 * 4096);
  EXPECT_EQ(VerdictText(outcome, 0, {}, PatternPlace::Device),
            (Lines{"bottom line: the medium is fake: nothing written beyond 0 bytes of the "
                   "device came back; how much it holds needs a record of the write "
                   "(disktest-cli check)",
                   "verdict: nothing was verified: the device holds no whole block of 4,096 "
                   "bytes",
                   "  lost 16,384 bytes:", "    missing 16,384 bytes",
                   "  first damaged block at offset 0, last at offset 12,288",
                   "  capacity: the medium drops data: nothing written from offset 0 bytes of "
                   "the device on came back",
                   "  size: the device's size is not known; what the medium holds needs a "
                   "record of the write"}));
}

// Before, blocks without a whole word, a verify that may have read the cache and a pattern of
// zeros all read as checked and OK, and five flipped bits as whole blocks lost.
TEST(VerdictText, SaysWhatItCouldNotSeeAndWhatItLostExactly) {
  // A 32-bit word takes 4 bytes and the block has 3, so the 30 bytes read contain nothing that can
  // be compared. The text must then avoid calling them OK.
  RunOutcome tiny = WithReport(3);
  tiny.damage->SetWrittenBlocks(10);
  tiny.damage->SetCheckedBytes(30);
  EXPECT_EQ(VerdictText(tiny, 30),
            (Lines{"bottom line: nothing compared: a block of 3 bytes holds no whole 32-bit "
                   "word, so no damage could be seen",
                   "verdict: nothing was compared: 30 bytes (10 blocks) read, but a block of 3 "
                   "bytes holds no whole 32-bit word",
                   "  exactly: 0 bytes compared, 0 as written, lost 0 bytes (to the word; "
                   "unreadable to the sector)"}));

  RunOutcome cachedZeros = WithReport(4096);
  cachedZeros.damage->SetWrittenBlocks(2);
  cachedZeros.damage->SetCheckedBytes(8192);
  // Neither flag changes the counts: both blocks stay OK. Each adds a reservation to the bottom
  // line and a line of its own at the end.
  cachedZeros.damage->SetMayHaveReadCache(true);
  cachedZeros.damage->SetZerosOnly(true);
  EXPECT_EQ(VerdictText(cachedZeros, 8192),
            (Lines{"bottom line: no damage: all 8,192 bytes (8.00 KiB, 8.19 kB) checked came "
                   "back as written; but the verify may have read the system's cache, not the "
                   "medium; but a pattern of zeros cannot show data that was zeroed",
                   "verdict: 8,192 bytes (2 blocks) checked, 8,192 bytes (2 blocks) OK",
                   "  may have read the system's cache, not the medium: the check file's cached "
                   "pages could not all be dropped",
                   "  the zero class could not be seen: an increment of 0 (mod 2^32) writes only "
                   "zeros, which a medium that lost the data also gives back"}));

  RunOutcome flipped = WithReport(4096);
  flipped.damage->SetWrittenBlocks(4);
  flipped.damage->SetCheckedBytes(4 * 4096);
  // The ExactLoss values are bytes, words and bits. Together the two blocks lose 12 + 4 = 16 bytes
  // in 3 + 1 = 4 words, with 4 + 1 = 5 bits changed. The exact line thus has 16,384 - 16 = 16,368
  // bytes as written, while the verdict line counts whole blocks and leaves 2 of 4 OK.
  flipped.damage->AddBlock(0, {DamageClass::Changed}, ExactLoss{12, 3, 4});
  flipped.damage->AddBlock(4096, {DamageClass::Changed}, ExactLoss{4, 1, 1});
  EXPECT_EQ(VerdictText(flipped, 4 * 4096),
            (Lines{"bottom line: data lost: 16 bytes to the word, in 8,192 bytes of damaged "
                   "blocks: changed",
                   "verdict: 16,384 bytes (4 blocks) checked, 8,192 bytes (2 blocks) OK",
                   "  exactly: 16,384 bytes compared, 16,368 as written, lost 16 bytes (to the "
                   "word; unreadable to the sector)",
                   "  lost 8,192 bytes:", "    changed 8,192 bytes",
                   "    changed data: 5 bits in 4 words",
                   "  first damaged block at offset 0, last at offset 4,096"}));
}

TEST(VerdictText, CountsTheExtentsThatDidNotFit) {
  RunOutcome outcome = WithReport(512);
  // Three more stretches than the report lists one by one: 10,003 with the limit of 10,000 that
  // the text states.
  const std::int64_t stretches = DamageReport::ExtentLimit + 3;
  outcome.damage->SetWrittenBlocks(2 * stretches);
  outcome.damage->SetCheckedBytes(2 * stretches * 512);
  for (std::int64_t i = 0; i < stretches; ++i) {
    // Only even blocks are damaged, so a sound block lies between any two and they cannot join
    // into one stretch. Without an ExactLoss the loss is counted in whole blocks: 10,003 * 512 =
    // 5,121,536 bytes.
    outcome.damage->AddBlock(2 * i * 512, {DamageClass::Changed});
  }
  const Lines lines = VerdictText(outcome, std::nullopt);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "bottom line: data lost: 5,121,536 bytes (4.88 MiB, 5.12 MB): changed");
  EXPECT_EQ(lines[1], "verdict: 10,243,072 bytes (20,006 blocks) checked, 5,121,536 bytes "
                      "(10,003 blocks) OK");
  EXPECT_EQ(lines[3], "    changed 5,121,536 bytes");
  EXPECT_EQ(lines[5], "  3 damaged stretches beyond the first 10,000 are counted only");
}

// The bottom line, first: what a person should take from the verify, with sizes in units.
TEST(VerdictText, LeadsWithTheBottomLine) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*damage)(DamageReport&);
    // Holds the announced size, the bytes in use beside the check file and what the medium holds,
    // in that order. Left empty, the text speaks of lost data and not of a fake medium.
    MediumSize medium;
    std::string bottomLine;
    std::string sizeLine;  // the last line when the medium lies about its size
  };
  // Being constexpr, it can be read in the lambdas without a capture.
  constexpr std::int64_t block = 1 << 20;
  const Case cases[] = {
      {"clean", [](DamageReport&) {}, {}, "bottom line: no damage: all 16,777,216 bytes (16.00 "
                                          "MiB, 16.78 MB) checked came back as written", ""},
      {"two blocks unreadable, one changed",
       [](DamageReport& report) {
         // Three blocks of 1,048,576 bytes are lost, 3,145,728 in all. The text names the changed
         // kind first although the unreadable blocks are added first.
         report.AddBlock(0, {DamageClass::Unreadable});
         report.AddBlock(block, {DamageClass::Unreadable});
         report.AddBlock(5 * block, {DamageClass::Changed});
       },
       {},
       "bottom line: data lost: 3,145,728 bytes (3.00 MiB, 3.15 MB): changed, unreadable", ""},
      {"wraps at 4 MiB of a 1 TB file system",
       [](DamageReport& report) {
         // Sixteen blocks went to a medium with room for four, so the last four written, 12 to 15,
         // are what is left. Block k gives back block 12 + k % 4, passed on as a number one
         // higher: block 5 shares its place with block 13 and gets 14. Blocks 12 to 15 read back
         // correctly, so the loop stops before them.
         for (std::int64_t k = 0; k < 12; ++k) {
           report.AddBlock(k * block, {DamageClass::Overwritten,
                                       static_cast<std::uint64_t>(12 + k % 4 + 1)});
         }
       },
       {1'000'000'000'000, std::nullopt, 4 * block},
       "bottom line: the medium is fake: it holds 4,194,304 bytes (4.00 MiB, 4.19 MB) of the "
       "1,000,000,000,000 bytes (931.32 GiB, 1.00 TB) it announces: use at most 4,194,304 bytes",
       "  size: the file system announces 1,000,000,000,000 bytes (931.32 GiB, 1.00 TB); the "
       "medium holds 4,194,304 bytes (4.00 MiB, 4.19 MB)"},
      {"drops after 8 MiB of the file, 2 MiB in use beside it",
       [](DamageReport& report) {
         // The first 8 MiB of the file came back. With the 2 MiB in use beside it the medium holds
         // 10 MiB, or 10,485,760 bytes, which is the most the text says to use.
         for (std::int64_t k = 8; k < 16; ++k) report.AddBlock(k * block, {DamageClass::Zeroed});
       },
       {64 * block, 2 * block, 10 * block},
       "bottom line: the medium is fake: it holds 10,485,760 bytes (10.00 MiB, 10.49 MB) of the "
       "67,108,864 bytes (64.00 MiB, 67.11 MB) it announces: use at most 10,485,760 bytes",
       "  size: the file system announces 67,108,864 bytes (64.00 MiB, 67.11 MB); the medium "
       "holds 10,485,760 bytes (10.00 MiB, 10.49 MB), 2,097,152 bytes of them in use beside the "
       "check file"},
  };
  for (const Case& verdict : cases) {
    SCOPED_TRACE(verdict.what);
    RunOutcome outcome = WithReport(block);
    outcome.damage->SetWrittenBlocks(16);
    // All 16 blocks count as checked, 16,777,216 bytes, before the case adds its damage; damaged
    // blocks are part of the checked ones, not extra.
    outcome.damage->SetCheckedBytes(16 * block);
    verdict.damage(*outcome.damage);
    const Lines lines = VerdictText(outcome, 16 * block, verdict.medium);
    ASSERT_GE(lines.size(), 2u);
    // Only the first line is compared in each case, and the last where a size line is given, so
    // the lines between can change without touching this table.
    EXPECT_EQ(lines.front(), verdict.bottomLine);
    if (!verdict.sizeLine.empty()) {
      EXPECT_EQ(lines.back(), verdict.sizeLine);
    }
  }
}

TEST(MediumSize, TellsTheMediumFromTheCheckFilesOffset) {
  RunOutcome outcome = WithReport(4096);
  outcome.damage->SetWrittenBlocks(16);
  for (std::int64_t k = 4; k < 16; ++k) outcome.damage->AddBlock(k * 4096, {DamageClass::Zeroed});
  EXPECT_EQ(MediumSizeOf(outcome, 1 << 30), (MediumSize{1 << 30, std::nullopt, std::nullopt}))
      << "without the write's record the medium's size is not known";
  // The record gives the total and the free bytes at the time of the write, so 8,192 were in use.
  // The first damaged block is number 4, so the medium holds 8,192 + 4 * 4,096 = 24,576 bytes. The
  // recorded total also replaces the 1 GiB passed in.
  outcome.volumeAtWrite = VolumeAtWrite{1 << 20, (1 << 20) - 8192};
  EXPECT_EQ(MediumSizeOf(outcome, 1 << 30), (MediumSize{1 << 20, 8192, 8192 + 4 * 4096}))
      << "the record's file system, and its use beside the check file";
}

TEST(HumanUnits, BinaryAndDecimalBesideTheExactCount) {
  // Units start at 1,000 bytes, for the binary size too, hence 0.98 KiB. The unit has to fit the
  // rounded number: 1,048,575 bytes are 1,023.999 KiB, which would print as 1024.00 KiB, so 1.00
  // MiB is expected.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1,000 bytes (0.98 KiB, 1.00 kB)"},
      {268435456, "268,435,456 bytes (256.00 MiB, 268.44 MB)"},
      {1073741824, "1,073,741,824 bytes (1.00 GiB, 1.07 GB)"},
      {1048575, "1,048,575 bytes (1.00 MiB, 1.05 MB)"},
      {4000787030016, "4,000,787,030,016 bytes (3.64 TiB, 4.00 TB)"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(BytesInUnits(bytes), text) << bytes;
}

}  // namespace
}  // namespace disktest::cli
