#include "core/damage_report.h"

#include <gtest/gtest.h>

namespace disktest {
namespace {

using enum DamageClass;
constexpr std::int64_t block = 4096;

// A report of a verify of blocks whole blocks.
DamageReport Report(std::int64_t blocks) {
  DamageReport report(block);
  report.SetWrittenBlocks(blocks);
  report.SetCheckedBytes(blocks * block);
  return report;
}

// Blocks first..last (from 0) overwritten by the blocks distance further on.
void Overwrite(DamageReport& report, std::int64_t first, std::int64_t last,
               std::int64_t distance) {
  for (std::int64_t i = first; i <= last; ++i) {
    report.AddBlock(i * block, {Overwritten, static_cast<std::uint64_t>(i + distance + 1)});
  }
}

void Mark(DamageReport& report, std::int64_t first, std::int64_t last, DamageClass kind) {
  for (std::int64_t i = first; i <= last; ++i) report.AddBlock(i * block, {kind});
}

TEST(DamageReport, ConsecutiveBlocksOfOneClassMergeIntoOneExtent) {
  DamageReport report = Report(100);
  Mark(report, 10, 19, Zeroed);
  Mark(report, 20, 21, Erased);
  Mark(report, 23, 23, Erased);  // a gap of one good block
  Mark(report, 24, 24, Corrupted);
  EXPECT_EQ(report.Extents(), (std::vector<DamageExtent>{{10 * block, 10 * block, Zeroed, {}},
                                                         {20 * block, 2 * block, Erased, {}},
                                                         {23 * block, block, Erased, {}},
                                                         {24 * block, block, Corrupted, {}}}));
  EXPECT_EQ(report.ClassBytes(Zeroed), 10 * block);
  EXPECT_EQ(report.ClassBytes(Erased), 3 * block);
  EXPECT_EQ(report.LostBytes(), 14 * block);
  EXPECT_EQ(report.OkBytes(), 86 * block);
  EXPECT_EQ(report.FirstDamagedOffset(), 10 * block);
  EXPECT_EQ(report.LastDamagedOffset(), 24 * block);
  EXPECT_EQ(report.Capacity(), std::nullopt);
}

TEST(DamageReport, OverwrittenBlocksMergeOnlyWhileTheirSourceMovesWithThem) {
  DamageReport report = Report(100);
  Overwrite(report, 0, 3, 50);
  Overwrite(report, 4, 5, 60);  // another source distance: a new extent
  report.AddBlock(6 * block, {Overwritten, 1});  // a source before it
  EXPECT_EQ(report.Extents(),
            (std::vector<DamageExtent>{{0, 4 * block, Overwritten, 50 * block},
                                       {4 * block, 2 * block, Overwritten, 64 * block},
                                       {6 * block, block, Overwritten, 0}}));
}

TEST(DamageReport, KeepsAtMostTheLimitOfExtentsAndCountsTheRest) {
  const std::int64_t stretches = DamageReport::ExtentLimit + 5;
  DamageReport report = Report(2 * stretches + 2);
  for (std::int64_t i = 0; i < stretches; ++i) Mark(report, 2 * i, 2 * i, Changed);
  // The last dropped extent goes on growing: still one dropped extent.
  Mark(report, 2 * stretches - 1, 2 * stretches, Changed);
  EXPECT_EQ(report.Extents().size(), DamageReport::ExtentLimit);
  EXPECT_EQ(report.ExtentsDropped(), 5);
  EXPECT_EQ(report.ClassBytes(Changed), (stretches + 2) * block);
  EXPECT_EQ(report.LastDamagedOffset(), 2 * stretches * block);
}

TEST(DamageReport, TheFirstHalfHoldingTheSecondHalfsDataWraps) {
  DamageReport report = Report(64);
  Overwrite(report, 0, 31, 32);
  EXPECT_EQ(report.Capacity(),
            (CapacityVerdict{CapacityVerdict::Kind::Wraps, 32 * block, 0}));
}

TEST(DamageReport, SeveralLapsWrapAtTheShortestDistance) {
  // A medium of 40 blocks under 100: block k reads k + 80 (k <= 20) or k + 40 (k <= 60).
  DamageReport report = Report(100);
  Overwrite(report, 0, 19, 80);
  Overwrite(report, 20, 59, 40);
  EXPECT_EQ(report.Capacity(),
            (CapacityVerdict{CapacityVerdict::Kind::Wraps, 40 * block, 0}));
}

TEST(DamageReport, ASourceThatDoesNotReachTheEndIsNoWrap) {
  DamageReport report = Report(64);
  Overwrite(report, 0, 9, 32);  // blocks 33..42: a misdirected stretch, not a wrap
  EXPECT_EQ(report.Capacity(), std::nullopt);
  DamageReport earlier = Report(64);
  Overwrite(earlier, 40, 63, -40);  // later blocks hold earlier data
  EXPECT_EQ(earlier.Capacity(), std::nullopt);
}

TEST(DamageReport, ATailThatShowsNoDataDrops) {
  DamageReport report = Report(64);
  Mark(report, 3, 3, Changed);
  Mark(report, 32, 40, Zeroed);
  Mark(report, 41, 50, Corrupted);
  Mark(report, 51, 55, Unreadable);
  Mark(report, 56, 59, Erased);
  report.AddLostTail(60 * block, 4 * block);
  EXPECT_EQ(report.Capacity(),
            (CapacityVerdict{CapacityVerdict::Kind::Drops, 32 * block, 32 * block}));
  EXPECT_EQ(report.ClassBytes(Missing), 4 * block);
  EXPECT_EQ(report.OkBytes(), 35 * block);
}

TEST(DamageReport, DropsNeedsTheTailToTheEndAndEnoughOfIt) {
  struct Case {
    const char* name;
    std::int64_t blocks;
    std::int64_t first;
    std::int64_t last;
    bool drops;
  };
  for (const Case& c : {Case{"LastBlockOnly", 64, 63, 63, false},
                        Case{"TwoLastBlocks", 64, 62, 63, true},
                        Case{"UnderOneIn64", 1000, 986, 999, false},
                        Case{"OneIn64", 1000, 985, 999, true},
                        Case{"NotToTheEnd", 64, 30, 62, false}}) {
    DamageReport report = Report(c.blocks);
    Mark(report, c.first, c.last, Zeroed);
    EXPECT_EQ(report.Capacity().has_value(), c.drops) << c.name;
  }
  DamageReport broken = Report(64);
  Mark(broken, 32, 40, Zeroed);
  Mark(broken, 41, 41, Changed);  // data came back here
  Mark(broken, 42, 63, Zeroed);
  EXPECT_EQ(broken.Capacity(),
            (CapacityVerdict{CapacityVerdict::Kind::Drops, 42 * block, 42 * block}));
}

// A real size of 40 blocks and 1,024 bytes under 100 blocks: blocks split between two
// neighbours carry the exact distance. Before, only whole-block distances were seen, and an
// extent whose source ended inside the last block proved no wrap.
TEST(DamageReport, AWrapOfNoWholeNumberOfBlocksIsExactToTheWord) {
  constexpr std::int64_t real = 40 * block + 1024;
  DamageReport report = Report(100);
  // Word 0 of the block at offset lies distance further on, in its source block, that many
  // words before that block's end.
  const auto shifted = [&](std::int64_t i, std::int64_t distance) {
    const std::int64_t from = i * block + distance;
    report.AddBlock(i * block, {Overwritten, static_cast<std::uint64_t>(from / block + 1),
                                static_cast<std::uint64_t>((block - from % block) / 4)});
  };
  // Blocks 0..18 read the last lap, 2 x real further on; blocks 41..58 the lap before it.
  for (std::int64_t i = 0; i <= 18; ++i) shifted(i, 2 * real);
  for (std::int64_t i = 41; i <= 58; ++i) shifted(i, real);
  const auto capacity = report.Capacity();
  ASSERT_TRUE(capacity);
  EXPECT_EQ(capacity->kind, CapacityVerdict::Kind::Wraps);
  EXPECT_EQ(capacity->realBytes, real);
  EXPECT_EQ(capacity->lostFromOffset, 0);
}

TEST(DamageReport, ADropThatFallsInsideABlockEndsAtTheWord) {
  DamageReport report = Report(64);
  report.AddBlock(40 * block, {Zeroed, 0, 128}, ExactLoss{block - 512, 0, 0});
  Mark(report, 41, 63, Zeroed);
  EXPECT_EQ(report.Capacity(),
            (CapacityVerdict{CapacityVerdict::Kind::Drops, 40 * block + 512, 40 * block + 512}));
  EXPECT_EQ(report.OkBytes(), 40 * block);
  EXPECT_EQ(report.GoodBytesExact(), 40 * block + 512);
  EXPECT_EQ(report.ClassBytesExact(Zeroed), 24 * block - 512);
}

// The exact figures beside the block figures: before, a changed bit lost its whole block.
TEST(DamageReport, ExactFiguresCountWordsBitsAndSectors) {
  DamageReport report = Report(10);
  report.AddBlock(block, {Changed}, ExactLoss{8, 2, 3});
  report.AddBlock(3 * block, {Changed}, ExactLoss{4, 1, 2});
  report.AddBlock(5 * block, {Unreadable}, ExactLoss{512, 0, 0});
  report.AddLostTail(10 * block, 2 * block);
  EXPECT_EQ(report.LostBytes(), 5 * block);
  EXPECT_EQ(report.LostBytesExact(), 12 + 512 + 2 * block);
  EXPECT_EQ(report.ChangedBits(), 5);
  EXPECT_EQ(report.ChangedWords(), 3);
  EXPECT_EQ(report.ComparedBytes(), 10 * block);
  EXPECT_EQ(report.GoodBytesExact(), 10 * block - 12 - 512);
}

// Only whole words are compared: a block of 1 to 3 bytes compares nothing, and the spare bytes
// of a block that is no multiple of 4 never count. Before, they counted as checked and OK.
TEST(DamageReport, OnlyWholeWordsAreCompared) {
  struct Case {
    std::int64_t blockSize;
    std::int64_t compared;
  };
  for (const Case& c : {Case{1, 0}, Case{3, 0}, Case{4, 40}, Case{1001, 10000}}) {
    DamageReport report(c.blockSize);
    report.SetWrittenBlocks(10);
    report.SetCheckedBytes(10 * c.blockSize);
    EXPECT_EQ(report.ComparedBytes(), c.compared) << c.blockSize;
    EXPECT_EQ(report.GoodBytesExact(), c.compared) << c.blockSize;
  }
}

TEST(DamageReport, NothingCheckedIsNoDamage) {
  DamageReport report(block);
  EXPECT_EQ(report.CheckedBytes(), 0);
  EXPECT_EQ(report.LostBytes(), 0);
  EXPECT_EQ(report.FirstDamagedOffset(), std::nullopt);
  EXPECT_EQ(report.Capacity(), std::nullopt);
}

// The summaries write each class and capacity kind by its name and read it back by it.
TEST(DamageReport, EveryClassAndKindIsFoundByItsName) {
  for (const DamageClass kind : AllDamageClasses) {
    EXPECT_EQ(DamageClassNamed(DamageClassName(kind)), kind) << DamageClassName(kind);
  }
  EXPECT_EQ(DamageClassNamed("smudged"), std::nullopt);
  for (const auto kind : {CapacityVerdict::Kind::Wraps, CapacityVerdict::Kind::Drops}) {
    EXPECT_EQ(CapacityKindNamed(CapacityKindName(kind)), kind) << CapacityKindName(kind);
  }
  EXPECT_EQ(CapacityKindNamed("shrinks"), std::nullopt);
}

// A saved summary may list fewer extents than it lost bytes, and a verdict that its extents
// alone would not show: its figures stand as saved.
TEST(DamageReport, ARestoredReportTellsItsSavedFigures) {
  const CapacityVerdict wraps{CapacityVerdict::Kind::Wraps, 64 * block, 0};
  const DamageReport report = DamageReport::Restored(
      {100 * block, 90 * block, 10 * block, {{0, block, Zeroed, std::nullopt}}, 3, wraps});
  EXPECT_EQ(report.CheckedBytes(), 100 * block);
  EXPECT_EQ(report.OkBytes(), 90 * block);
  EXPECT_EQ(report.LostBytes(), 10 * block);
  EXPECT_EQ(report.Extents(), (std::vector<DamageExtent>{{0, block, Zeroed, std::nullopt}}));
  EXPECT_EQ(report.ExtentsDropped(), 3);
  EXPECT_EQ(report.Capacity(), wraps);
}

}  // namespace
}  // namespace disktest
