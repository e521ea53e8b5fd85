/*
 * Checks that a run reads the same from its report in memory as from the JSON summary saved of it.
 * The builders make the reports and lean on each other: Write takes Settings and Seconds, Random
 * and VerifyThatDrops change a Write, and CheckThatWraps changes a VerifyThatDrops. A value
 * changed in one of them therefore reaches the reports built on it and the captions expected of
 * them. Each report is read directly by ReadRunReport, and for the comparisons also by
 * ReadRunSummary from the dumped JSON text.
 */
#include "cli/json_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "report/report_file.h"
#include "report/run_summary.h"

namespace disktest::cli {
namespace {

constexpr std::int64_t MiB = 1 << 20;
// The same size as the "64K" in Settings, which is the text the captions show.
constexpr std::int64_t Block = 64 * 1024;

// Holds settings for both kinds of run at once. The caption must pick those its command uses: a
// random run shows target and request, the others block, increment and size.
SettingsAsGiven Settings() {
  SettingsAsGiven settings;
  settings.block = "64K";
  settings.increment = "1";
  settings.request = "8M";
  settings.target = "/dev/sdz";
  settings.size = "256M";
  settings.writeThrough = true;
  return settings;
}

// Three seconds and a quarter, the last part apart.
std::vector<SecondSample> Seconds() {
  // Each sample pairs the bytes of its own part with the total so far: 100, then 100 + 120 = 220,
  // then 220 + 30 = 250 MiB.
  return {{100 * MiB, 100 * MiB}, {120 * MiB, 220 * MiB}, {30 * MiB, 250 * MiB}};
}

RunReport Write() {
  RunReport run;
  run.command = "write";
  run.settings = Settings();
  run.seconds = Seconds();
  // Two whole seconds and 250 ms for the third sample. Its 30 MiB in a quarter of a second are a
  // rate of 120 MiB/s, which is why it is kept apart from the whole seconds.
  run.elapsedMs = 2250;
  // Equal to the running total of the last sample in Seconds.
  run.bytesMoved = 250 * MiB;
  run.totalSize = 256 * MiB;
  return run;
}

RunReport Random() {
  RunReport run = Write();
  run.command = "random";
  run.settings.unbuffered = true;
  run.totalSize = 1024 * MiB;
  return run;
}

// A medium that keeps the first half: the second half comes back zeroed.
RunReport VerifyThatDrops() {
  RunReport run = Write();
  run.command = "verify";
  // How the verify itself read. The settings keep telling how the file was written, so the caption
  // can say "write cached, verify unbuffered".
  run.unbuffered = true;
  DamageReport damage(Block);
  const std::int64_t blocks = 256 * MiB / Block;
  damage.SetWrittenBlocks(blocks);
  damage.SetCheckedBytes(blocks * Block);
  // 256 MiB are 4096 blocks of 64 KiB, so blocks 2048 to 4095 come back zeroed and the first 128
  // MiB stay good.
  for (std::int64_t block = blocks / 2; block < blocks; ++block) {
    damage.AddBlock(block * Block, {DamageClass::Zeroed});
  }
  run.outcome.damage = damage;
  run.outcome.volumeAtWrite = VolumeAtWrite{300 * MiB, 290 * MiB};
  run.announcedBytes = 300 * MiB;
  return run;
}

// A medium that wraps at 64 MiB, with a few bits changed on the way.
RunReport CheckThatWraps() {
  RunReport run = VerifyThatDrops();
  run.command = "check";
  // A fresh report takes the place of the one from VerifyThatDrops; the volume figures, the
  // samples and the unbuffered flag are kept.
  DamageReport damage(Block);
  const std::int64_t blocks = 128 * MiB / Block;
  const std::int64_t lap = 64 * MiB / Block;
  damage.SetWrittenBlocks(blocks);
  damage.SetCheckedBytes(blocks * Block);
  for (std::int64_t block = 0; block < lap; ++block) {
    // One changed block with an exact loss breaks up the stretch of overwritten ones, so two
    // classes of damage lie side by side in the first lap.
    if (block == 3) {
      damage.AddBlock(block * Block, {DamageClass::Changed}, ExactLoss{4, 1, 1});
    } else {
      // Block numbers count from 1 and a lap is 1024 blocks. Block 5 therefore holds 5 + 1024 + 1
      // = 1030, the number of the block written over it one lap later.
      damage.AddBlock(block * Block,
                      {DamageClass::Overwritten, static_cast<std::uint64_t>(block + lap + 1)});
    }
  }
  run.outcome.damage = damage;
  return run;
}

void ExpectSameDamage(const report::RunSummary& memory, const report::RunSummary& saved) {
  // A failed ASSERT leaves just this function, and the caller goes on. Once both sides agree on
  // having damage, a look at one of them is enough below.
  ASSERT_EQ(memory.damage.has_value(), saved.damage.has_value());
  EXPECT_EQ(memory.mediumBytes, saved.mediumBytes);
  if (!memory.damage) return;
  EXPECT_EQ(memory.damage->CheckedBytes(), saved.damage->CheckedBytes());
  EXPECT_EQ(memory.damage->OkBytes(), saved.damage->OkBytes());
  EXPECT_EQ(memory.damage->LostBytes(), saved.damage->LostBytes());
  EXPECT_EQ(memory.damage->Extents(), saved.damage->Extents());
  EXPECT_EQ(memory.damage->ExtentsDropped(), saved.damage->ExtentsDropped());
  EXPECT_EQ(memory.damage->Capacity(), saved.damage->Capacity());
}

// The picture of a run that just ended is drawn from its report in memory; `disktest-cli
// report` draws a saved summary. Both must read the run alike, down to the picture's bytes.
TEST(JsonSummary, ReadsBackAsTheRunItsReportTells) {
  for (const RunReport& run : {Write(), Random(), VerifyThatDrops(), CheckThatWraps()}) {
    SCOPED_TRACE(run.command);
    const report::SummaryReading inMemory = report::ReadRunReport(run);
    ASSERT_TRUE(inMemory.summary) << inMemory.problem;
    const report::RunSummary& memory = *inMemory.summary;
    // Dumped to text first, so the summary is parsed as a saved one would be.
    const report::SummaryReading reading =
        report::ReadRunSummary(JsonSummary(run, run.outcome.ReportsFailure() ? 1 : 0).dump());
    ASSERT_TRUE(reading.summary) << reading.problem;
    const report::RunSummary& saved = *reading.summary;
    EXPECT_EQ(memory.command, saved.command);
    EXPECT_EQ(memory.settings, saved.settings);
    EXPECT_EQ(memory.seconds, saved.seconds);
    EXPECT_EQ(memory.secondOffsets, saved.secondOffsets);
    ASSERT_EQ(memory.lastPart.has_value(), saved.lastPart.has_value());
    if (memory.lastPart) {
      EXPECT_EQ(memory.lastPart->bytesPerSecond, saved.lastPart->bytesPerSecond);
      EXPECT_EQ(memory.lastPart->seconds, saved.lastPart->seconds);
      EXPECT_EQ(memory.lastPart->offset, saved.lastPart->offset);
    }
    EXPECT_EQ(memory.averageBytesPerSecond, saved.averageBytesPerSecond);
    EXPECT_EQ(memory.totalSizeBytes, saved.totalSizeBytes);
    ExpectSameDamage(memory, saved);
    const report::DrawnPicture drawn = report::DrawReport({memory}, "run.svg");
    // Two drawings that both failed would be equal as well, so the first must hold bytes before
    // they are compared.
    ASSERT_FALSE(drawn.bytes.isEmpty()) << drawn.problem;
    EXPECT_EQ(drawn.bytes, report::DrawReport({saved}, "run.svg").bytes);
  }
}

TEST(JsonSummary, TheCaptionSaysWhatEachRunRanWith) {
  // Write also carries a target and a request, and Random a block and a size. Their captions must
  // leave those out.
  const std::pair<RunReport, const char*> cases[] = {
      {Write(), "block 64K, increment 1, size 256M, cached, write-through"},
      {Random(), "target /dev/sdz, request 8M, unbuffered, write-through"},
      {CheckThatWraps(),
       "block 64K, increment 1, size 256M, write cached, verify unbuffered, write-through"},
  };
  for (const auto& [run, caption] : cases) {
    const report::SummaryReading reading = report::ReadRunReport(run);
    ASSERT_TRUE(reading.summary) << reading.problem;
    EXPECT_EQ(reading.summary->settings, caption);
  }
}

// A run that measured no size saves a null size, which a saved summary may not hold: the run
// is refused in memory with the very problem its saved summary is refused with.
TEST(JsonSummary, ARunWithoutASizeIsRefusedAsItsSavedSummaryIs) {
  RunReport run = VerifyThatDrops();
  // Everything else in the run stays valid, so the missing size is the one reason for the refusal.
  run.totalSize.reset();
  const report::SummaryReading inMemory = report::ReadRunReport(run);
  const report::SummaryReading saved = report::ReadRunSummary(JsonSummary(run, 1).dump());
  EXPECT_FALSE(inMemory.summary);
  EXPECT_FALSE(saved.summary);
  EXPECT_EQ(inMemory.problem,
            "not a run summary of disktest-cli: \"total_size_bytes\" is not a count of bytes");
  // Compared with each other as well, so that the two ways of reading cannot drift apart in their
  // wording.
  EXPECT_EQ(inMemory.problem, saved.problem);
}

}  // namespace
}  // namespace disktest::cli
