#include "workers/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <variant>

#include "platform/host/machine_host.h"
#include "probe_medium.h"
#include "scratch_dir.h"
#include "workers/undo_file.h"
#include "workers/undo_restore.h"

namespace disktest {
namespace {

using testing::ProbeMedium;
using testing::ProbeMediumShape;
using Loss = ProbeMediumShape::Loss;

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t GiB = 1024 * MiB;
constexpr std::uint64_t RunId = 0x5EED'0000'0000'0001;

// Turns the probe's result into a plain report for tests that expect success. A stopped probe is
// recorded as a test failure and an empty report returned, because a function with a return value
// cannot use the ASSERT macros; the calling test runs on and its own checks then fail too.
ProbeReport Probed(ProbeMedium& medium, UndoJournal* undo = nullptr) {
  auto probed = ProbeDevice(medium, ProbeSettings{RunId}, undo);
  if (const auto* failure = std::get_if<ProbeFailure>(&probed)) {
    ADD_FAILURE() << "the probe stopped: " << static_cast<int>(failure->stop);
    return {};
  }
  return std::get<ProbeReport>(std::move(probed));
}

struct ProbeCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  ProbeMediumShape shape;
  ProbeKind kind;
  // Where the real storage ends, in bytes. A bad block inside does not lower it: the damaged
  // medium still has all its 64 MiB.
  std::int64_t usable;
};

class ProbeOf : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeOf, FindsTheKindAndTheRealSize) {
  const ProbeCase& c = GetParam();
  ProbeMedium medium(c.shape);
  const ProbeReport report = Probed(medium);
  EXPECT_EQ(report.kind, c.kind);
  EXPECT_EQ(report.usableBytes, c.usable);
  EXPECT_EQ(report.announcedBytes, c.shape.announced);
  EXPECT_EQ(report.blockBytes, ProbeBlockBytesMin);
  // The spread, the flood and a bisection: far below what f3probe writes; behind a cache each
  // of the few steps of the bisection floods it again (with what pushed a block out, under
  // twice the cache); where nothing reads bad at first, the floods past a larger cache.
  const std::int64_t cached = std::max(16 * MiB, ProbeDeepFloodBytes + 6 * c.shape.cacheBytes);
  EXPECT_LE(report.bytesWritten, c.shape.cacheBytes > 0       ? cached
                                 : c.kind == ProbeKind::Real ? 2 * MiB + ProbeDeepFloodBytes
                                                             : 2 * MiB);
  EXPECT_GT(report.bytesWritten, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Media, ProbeOf,
    ::testing::Values(
        ProbeCase{"real", {64 * MiB, 64 * MiB}, ProbeKind::Real, 64 * MiB},
        // The case f3probe calls "damaged, usable 0 bytes" after writing 4 GiB.
        ProbeCase{"wraps_2TiB_at_16MiB", {2048 * GiB, 16 * MiB, Loss::Wrap}, ProbeKind::Wraps,
                  16 * MiB},
        ProbeCase{"wraps_at_12MiB", {64 * MiB, 12 * MiB, Loss::Wrap}, ProbeKind::Wraps,
                  12 * MiB},
        ProbeCase{"drops_zeros", {64 * MiB, 20 * MiB + 3 * 4096, Loss::Zeros}, ProbeKind::Drops,
                  20 * MiB + 3 * 4096},
        ProbeCase{"drops_ones", {64 * MiB, 40 * MiB - 4096, Loss::Ones}, ProbeKind::Drops,
                  40 * MiB - 4096},
        ProbeCase{"drops_stale", {64 * MiB, 33 * MiB, Loss::Stale}, ProbeKind::Drops, 33 * MiB},
        ProbeCase{"drops_beyond_the_last_power_of_two",
                  {64 * MiB + 40 * 4096, 64 * MiB + 7 * 4096, Loss::Zeros},
                  ProbeKind::Drops, 64 * MiB + 7 * 4096},
        // A cache of 128 KiB gives back the spread's blocks beyond the edge until the flood.
        ProbeCase{"drops_behind_a_write_cache",
                  {64 * MiB, 24 * MiB + 5 * 4096, Loss::Zeros, {}, 128 * KiB},
                  ProbeKind::Drops, 24 * MiB + 5 * 4096},
        // Caches that hold everything the first flood writes: called real before the floods
        // past a larger cache.
        ProbeCase{"drops_behind_a_1MiB_write_cache",
                  {64 * MiB, 24 * MiB + 5 * 4096, Loss::Zeros, {}, 1 * MiB},
                  ProbeKind::Drops, 24 * MiB + 5 * 4096},
        ProbeCase{"drops_behind_a_2MiB_write_cache",
                  {64 * MiB, 24 * MiB + 5 * 4096, Loss::Stale, {}, 2 * MiB},
                  ProbeKind::Drops, 24 * MiB + 5 * 4096},
        ProbeCase{"damaged_inside",
                  {64 * MiB, 64 * MiB, Loss::Wrap, {{8 * MiB, 8 * MiB + 4096}}},
                  ProbeKind::Damaged, 64 * MiB}),
    [](const auto& info) { return std::string(info.param.name); });

// The medium both wraps and has an unreadable block at 8 MiB. The wrap decides the kind, while the
// bad block still shows up among the places.
TEST(Probe, ListsEveryBadPlaceWithWhatItRead) {
  ProbeMedium medium({64 * MiB, 16 * MiB, Loss::Wrap, {{8 * MiB, 8 * MiB + 4096}}});
  const ProbeReport report = Probed(medium);
  ASSERT_EQ(report.kind, ProbeKind::Wraps);
  // Gives end() for an offset the probe did not test, so each use is preceded by an ASSERT_NE
  // before the result is dereferenced.
  const auto at = [&](std::int64_t offset) {
    return std::find_if(report.places.begin(), report.places.end(),
                        [&](const ProbePlace& place) { return place.offset == offset; });
  };
  ASSERT_NE(at(8 * MiB), report.places.end());
  EXPECT_EQ(at(8 * MiB)->found.finding, ProbeFinding::Unreadable);
  EXPECT_FALSE(at(8 * MiB)->written);
  // 16, 32 and 48 MiB land on block 0: the last of them written is read at all four.
  for (const std::int64_t offset : {0 * MiB, 16 * MiB, 32 * MiB}) {
    ASSERT_NE(at(offset), report.places.end()) << offset;
    EXPECT_EQ(at(offset)->found.finding, ProbeFinding::Moved) << offset;
    EXPECT_EQ(at(offset)->found.writtenFor, 48 * MiB) << offset;
  }
  // Good although it lies beyond the real 16 MiB: its write was the last to land on block 0, so it
  // reads back its own data. One good place alone does not prove that the medium reaches that far.
  EXPECT_EQ(at(48 * MiB)->found.finding, ProbeFinding::Good);
}

TEST(Probe, ACacheThatLosesWhatItGaveBackIsEstimated) {
  ProbeMedium medium({64 * MiB, 24 * MiB, Loss::Zeros, {}, 128 * KiB});
  const ProbeReport report = Probed(medium);
  ASSERT_TRUE(report.writeCacheBytes);
  // The estimate may fall one block of 4096 bytes short of the real cache. The upper limit is
  // loose, since the loss is noticed only after more data was written.
  EXPECT_GE(*report.writeCacheBytes, 128 * KiB - 4096);
  EXPECT_LE(*report.writeCacheBytes, 2 * MiB);
  // This medium loses data beyond 24 MiB as well, but has no cache, so no cache size may be
  // reported.
  ProbeMedium honest({64 * MiB, 24 * MiB, Loss::Zeros});
  EXPECT_FALSE(Probed(honest).writeCacheBytes);
}

// Saved before each write and put back last first, every byte is as it was, also where a wrap
// put two of the probe's writes onto one block; the journal's own copy, which a run that lived
// puts back, is the file's.
TEST(Probe, TheUndoFilePutsEveryByteBack) {
  for (const ProbeMediumShape& shape :
       {ProbeMediumShape{64 * MiB, 64 * MiB}, ProbeMediumShape{64 * MiB, 12 * MiB, Loss::Wrap},
        ProbeMediumShape{64 * MiB, 20 * MiB, Loss::Zeros, {}, 128 * KiB}}) {
    const testing::ScratchDir dir;
    const std::shared_ptr<platform::Host> host = platform::MachineHost();
    ProbeMedium medium(shape);
    const std::vector<std::byte> before = medium.Stored();
    auto file = host->OpenCheckFile("undo.bin", platform::CheckFileOpening::CreateOrTruncate, {});
    ASSERT_TRUE(file);
    auto journal = UndoJournal::Begin(std::move(*file), {"medium", shape.announced});
    ASSERT_TRUE(journal);
    Probed(medium, &*journal);
    EXPECT_NE(medium.Stored(), before);
    std::ifstream in("undo.bin", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = ParseUndoFile(std::as_bytes(std::span(text.data(), text.size())));
    ASSERT_TRUE(std::holds_alternative<UndoContents>(parsed));
    const UndoContents& contents = std::get<UndoContents>(parsed);
    EXPECT_EQ(contents.target.name, "medium");
    EXPECT_EQ(contents.target.bytes, shape.announced);
    EXPECT_FALSE(contents.tornTail);
    const UndoContents& kept = journal->Saved();
    ASSERT_EQ(kept.blocks.size(), contents.blocks.size());
    for (std::size_t i = 0; i < kept.blocks.size(); ++i) {
      EXPECT_EQ(kept.blocks[i].offset, contents.blocks[i].offset);
      EXPECT_TRUE(std::equal(kept.blocks[i].data.Data(),
                             kept.blocks[i].data.Data() + kept.blocks[i].data.Size(),
                             contents.blocks[i].data.Data(),
                             contents.blocks[i].data.Data() + contents.blocks[i].data.Size()));
    }
    EXPECT_EQ(RestoreUndo(medium, kept, false), std::nullopt);
    EXPECT_TRUE(medium.Stored() == before) << shape.stored;
    // Again from the file, as after an interrupted restore: the same device.
    EXPECT_EQ(RestoreUndo(medium, contents, false), std::nullopt);
    EXPECT_TRUE(medium.Stored() == before) << shape.stored;
  }
}

TEST(Probe, AMediumOfOneBlockIsTooSmall) {
  ProbeMedium medium({4096, 4096});
  const auto probed = ProbeDevice(medium, ProbeSettings{RunId}, nullptr);
  ASSERT_TRUE(std::holds_alternative<ProbeFailure>(probed));
  EXPECT_EQ(std::get<ProbeFailure>(probed).stop, ProbeFailure::Stop::TooSmall);
  // The refusal must come before the first write, so that a medium that cannot be probed keeps its
  // data.
  EXPECT_EQ(medium.Writes(), 0);
}

}  // namespace
}  // namespace disktest
