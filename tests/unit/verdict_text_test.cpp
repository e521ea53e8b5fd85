#include "cli/verdict_text.h"

#include <gtest/gtest.h>

namespace disktest::cli {
namespace {

using Lines = std::vector<std::string>;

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
  EXPECT_EQ(VerdictText(WithReport(4096), 4095),
            Lines{"verdict: nothing was verified: the check file holds no whole block of 4,096 "
                  "bytes"});
  EXPECT_EQ(VerdictText(WithReport(4096), 8192),
            Lines{"verdict: nothing was verified: no block was read"});
}

TEST(VerdictText, ALostTailAfterNothingChecked) {
  RunOutcome outcome = WithReport(4096);
  outcome.damage->SetWrittenBlocks(4);
  outcome.damage->AddLostTail(0, 4 * 4096);
  EXPECT_EQ(VerdictText(outcome, 0),
            (Lines{"verdict: nothing was verified: the check file holds no whole block of 4,096 "
                   "bytes",
                   "  lost 16,384 bytes:", "    missing 16,384 bytes",
                   "  first damaged block at offset 0, last at offset 12,288",
                   "  capacity: the medium drops what lies beyond 0 bytes: nothing written from "
                   "offset 0 on came back"}));
}

// Before, blocks without a whole word, a verify that may have read the cache and a pattern of
// zeros all read as checked and OK, and five flipped bits as whole blocks lost.
TEST(VerdictText, SaysWhatItCouldNotSeeAndWhatItLostExactly) {
  RunOutcome tiny = WithReport(3);
  tiny.damage->SetWrittenBlocks(10);
  tiny.damage->SetCheckedBytes(30);
  EXPECT_EQ(VerdictText(tiny, 30),
            (Lines{"verdict: nothing was compared: 30 bytes (10 blocks) read, but a block of 3 "
                   "bytes holds no whole 32-bit word",
                   "  exactly: 0 bytes compared, 0 as written, lost 0 bytes (to the word; "
                   "unreadable to the sector)"}));

  RunOutcome cachedZeros = WithReport(4096);
  cachedZeros.damage->SetWrittenBlocks(2);
  cachedZeros.damage->SetCheckedBytes(8192);
  cachedZeros.damage->SetMayHaveReadCache(true);
  cachedZeros.damage->SetZerosOnly(true);
  EXPECT_EQ(VerdictText(cachedZeros, 8192),
            (Lines{"verdict: 8,192 bytes (2 blocks) checked, 8,192 bytes (2 blocks) OK",
                   "  may have read the system's cache, not the medium: the check file's cached "
                   "pages could not all be dropped",
                   "  the zero class could not be seen: an increment of 0 (mod 2^32) writes only "
                   "zeros, which a medium that lost the data also gives back"}));

  RunOutcome flipped = WithReport(4096);
  flipped.damage->SetWrittenBlocks(4);
  flipped.damage->SetCheckedBytes(4 * 4096);
  flipped.damage->AddBlock(0, {DamageClass::Changed}, ExactLoss{12, 3, 4});
  flipped.damage->AddBlock(4096, {DamageClass::Changed}, ExactLoss{4, 1, 1});
  EXPECT_EQ(VerdictText(flipped, 4 * 4096),
            (Lines{"verdict: 16,384 bytes (4 blocks) checked, 8,192 bytes (2 blocks) OK",
                   "  exactly: 16,384 bytes compared, 16,368 as written, lost 16 bytes (to the "
                   "word; unreadable to the sector)",
                   "  lost 8,192 bytes:", "    changed 8,192 bytes",
                   "    changed data: 5 bits in 4 words",
                   "  first damaged block at offset 0, last at offset 4,096"}));
}

TEST(VerdictText, CountsTheExtentsThatDidNotFit) {
  RunOutcome outcome = WithReport(512);
  const std::int64_t stretches = DamageReport::ExtentLimit + 3;
  outcome.damage->SetWrittenBlocks(2 * stretches);
  outcome.damage->SetCheckedBytes(2 * stretches * 512);
  for (std::int64_t i = 0; i < stretches; ++i) {
    outcome.damage->AddBlock(2 * i * 512, {DamageClass::Changed});
  }
  const Lines lines = VerdictText(outcome, std::nullopt);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "verdict: 10,243,072 bytes (20,006 blocks) checked, 5,121,536 bytes "
                      "(10,003 blocks) OK");
  EXPECT_EQ(lines[2], "    changed 5,121,536 bytes");
  EXPECT_EQ(lines[4], "  3 damaged stretches beyond the first 10,000 are counted only");
}

}  // namespace
}  // namespace disktest::cli
