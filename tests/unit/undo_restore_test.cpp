#include "workers/undo_restore.h"

#include <gtest/gtest.h>

#include <cstring>

#include "probe_medium.h"

namespace disktest {
namespace {

using testing::ProbeMedium;
using testing::ProbeMediumShape;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::size_t Block = 4096;

UndoBlock Saved(std::int64_t offset, std::uint8_t fill) {
  UndoBlock block{offset, AlignedBlock::Allocate(Block)};
  std::memset(block.data.Data(), fill, Block);
  return block;
}

UndoContents Contents(std::vector<UndoBlock> blocks) {
  UndoContents contents{{"medium", 64 * MiB}, {}, false};
  contents.blocks = std::move(blocks);
  return contents;
}

bool Holds(const ProbeMedium& medium, std::int64_t offset, std::uint8_t fill) {
  for (std::size_t at = 0; at < Block; ++at) {
    if (medium.Stored()[static_cast<std::size_t>(offset) + at] != std::byte{fill}) return false;
  }
  return true;
}

// One block saved twice (before the probe's first write, then holding the probe's block): the
// first record is what goes back, with one write for each record when nothing aliases.
TEST(UndoRestore, PutsBackTheFirstSavedWithOneWriteEach) {
  ProbeMedium medium(ProbeMediumShape{64 * MiB, 64 * MiB});
  std::vector<UndoBlock> blocks;
  blocks.push_back(Saved(8192, 0x11));
  blocks.push_back(Saved(0, 0x22));
  blocks.push_back(Saved(8192, 0x33));
  const UndoContents contents = Contents(std::move(blocks));
  EXPECT_EQ(RestoreUndo(medium, contents, false), std::nullopt);
  EXPECT_TRUE(Holds(medium, 8192, 0x11));
  EXPECT_TRUE(Holds(medium, 0, 0x22));
  EXPECT_EQ(medium.Writes(), 3);
}

// Two offsets on one block of a wrapping device, saved holding different bytes (the second after
// the probe wrote the first): the block ends with what the first record holds, put back one by
// one once the read back shows the two disagree.
TEST(UndoRestore, TwoOffsetsOnOneBlockEndWithTheFirstSaved) {
  ProbeMedium medium(ProbeMediumShape{64 * MiB, 16 * MiB, ProbeMediumShape::Loss::Wrap});
  std::vector<UndoBlock> blocks;
  blocks.push_back(Saved(0, 0x44));
  blocks.push_back(Saved(16 * MiB, 0x55));
  const UndoContents contents = Contents(std::move(blocks));
  EXPECT_EQ(RestoreUndo(medium, contents, false), std::nullopt);
  EXPECT_TRUE(Holds(medium, 0, 0x44));
}

}  // namespace
}  // namespace disktest
