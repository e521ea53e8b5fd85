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
