/*
 * Checks the blocks that a probe writes and how it judges what it reads back. FillProbeBlock makes
 * each piece from the run and the piece's own offset, and CheckProbeBlock uses that to tell a good
 * block from one written for elsewhere, and both from blank, old or foreign data. The cases feed
 * it blocks made by the same filler, whole or altered.
 */
#include "workers/probe_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace disktest {
namespace {

constexpr std::uint64_t RunId = 0x1234'5678'9ABC'DEF0;
constexpr std::int64_t At = 1 << 20;
constexpr std::size_t Block = 4096;

std::vector<std::byte> ProbeBlock(std::uint64_t run, std::int64_t offset) {
  std::vector<std::byte> block(Block);
  FillProbeBlock(block, run, offset);
  return block;
}

TEST(ProbeBlock, EveryPieceOfEveryPlaceAndRunIsItsOwn) {
  const auto a = ProbeBlock(RunId, At);
  EXPECT_NE(a, ProbeBlock(RunId, At + static_cast<std::int64_t>(Block)));
  EXPECT_NE(a, ProbeBlock(RunId + 1, At));
  // Each piece is compared with the first, so a pattern that repeated the first piece within the
  // block would be caught.
  for (std::size_t piece = 1; piece < Block / ProbePieceBytes; ++piece) {
    EXPECT_NE(std::memcmp(a.data(), a.data() + piece * ProbePieceBytes, ProbePieceBytes), 0)
        << piece;
  }
  // A block written half a block further on holds the same pieces: the offset is the piece's.
  const auto shifted = ProbeBlock(RunId, At + static_cast<std::int64_t>(Block / 2));
  // The second half of the block at At and the first half of the one 2048 bytes further on cover
  // the same bytes of the device.
  EXPECT_EQ(std::memcmp(a.data() + Block / 2, shifted.data(), Block / 2), 0);
}

struct CheckCase {
  const char* name;
  std::vector<std::byte> read;
  // What the place held before the write; without it, old data can't be told from other data.
  std::optional<std::vector<std::byte>> before;
  ProbeFinding finding;
  // Counts only for Moved: the offset that the block found was written for.
  std::int64_t writtenFor;
};

class ProbeBlockCheckOf : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ProbeBlockCheckOf, TellsWhatTheReadHeld) {
  const CheckCase& c = GetParam();
  // The view borrows from the test's parameter, which outlives the check, and stays empty when the
  // case has no earlier contents.
  std::optional<std::span<const std::byte>> before;
  if (c.before) before = std::span<const std::byte>(*c.before);
  const ProbeBlockCheck check = CheckProbeBlock(c.read, RunId, At, before);
  EXPECT_EQ(check.finding, c.finding);
  if (c.finding == ProbeFinding::Moved) {
    EXPECT_EQ(check.writtenFor, c.writtenFor);
  }
}

std::vector<std::byte> Filled(std::uint8_t value) {
  return std::vector<std::byte>(Block, std::byte{value});
}

std::vector<std::byte> OneBitOff(std::vector<std::byte> block) {
  // Only the lowest bit of the last byte changes, so a check that stopped early would miss it.
  block[Block - 1] ^= std::byte{1};
  return block;
}

// Where two answers could fit, the case fixes which wins: zeros over zeros are Zeros and not
// Stale. Sevens over sevens are Stale, but sevens over eights are Changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeBlockCheckOf,
    ::testing::Values(
        CheckCase{"good", ProbeBlock(RunId, At), std::nullopt, ProbeFinding::Good, 0},
        CheckCase{"wrapped_onto_block_0", ProbeBlock(RunId, 0), Filled(7), ProbeFinding::Moved, 0},
        CheckCase{"from_further_on", ProbeBlock(RunId, 3 * At), std::nullopt, ProbeFinding::Moved,
                  3 * At},
        CheckCase{"zeros", Filled(0), Filled(0), ProbeFinding::Zeros, 0},
        CheckCase{"erased", Filled(0xFF), std::nullopt, ProbeFinding::Ones, 0},
        CheckCase{"stale", Filled(7), Filled(7), ProbeFinding::Stale, 0},
        CheckCase{"other_data", Filled(7), Filled(8), ProbeFinding::Changed, 0},
        // Another run's block at the right place is not this run's.
        CheckCase{"another_run", ProbeBlock(RunId + 1, At), std::nullopt, ProbeFinding::Changed, 0},
        // One bit off is neither the block nor a moved one.
        CheckCase{"one_bit", OneBitOff(ProbeBlock(RunId, At)), std::nullopt,
                  ProbeFinding::Changed, 0},
        CheckCase{"one_bit_moved", OneBitOff(ProbeBlock(RunId, 0)), std::nullopt,
                  ProbeFinding::Changed, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace disktest
