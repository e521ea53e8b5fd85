/*
 * Checks how a probe's findings become a list of bad block numbers, one to a line, and how a
 * target's path becomes the default name of its undo file.
 */
#include "cli/probe_bad_blocks.h"

#include <gtest/gtest.h>

#include "cli/probe_command.h"

namespace disktest::cli {
namespace {

ProbePlace Place(std::int64_t offset, std::int64_t length, ProbeFinding finding) {
  ProbePlace place;
  place.offset = offset;
  place.length = length;
  place.found.finding = finding;
  return place;
}

TEST(ProbeBadBlocks, NumbersEveryUnitABadPlaceTouchesOnceInOrder) {
  const std::vector<ProbePlace> places{
      Place(1 << 20, 4096, ProbeFinding::Zeros),     Place(0, 4096, ProbeFinding::Good),
      Place(8192, 4096, ProbeFinding::Unreadable),   Place(8192, 4096, ProbeFinding::Moved),
      Place(6144, 4096, ProbeFinding::WriteFailed),
  };
  // In units of 4096, bytes 6144 to 10239 touch 1 and 2, bytes 8192 to 12287 are 2 again, and 1
  // MiB is 256. The good place at 0 adds nothing.
  EXPECT_EQ(BadBlockNumbers(places, 4096), (std::vector<std::int64_t>{1, 2, 256}));
  EXPECT_EQ(BadBlockNumbers(places, 1024),
            (std::vector<std::int64_t>{6, 7, 8, 9, 10, 11, 1024, 1025, 1026, 1027}));
  EXPECT_EQ(BadBlockListText({1, 2, 256}), "1\n2\n256\n");
  EXPECT_EQ(BadBlockListText({}), "");
}

TEST(ProbeUndoFile, TheDefaultNameComesFromTheTargetsLastPart) {
  EXPECT_EQ(DefaultUndoFile("/dev/sdb"), "probe-undo-sdb.bin");
  EXPECT_EQ(DefaultUndoFile("\\\\.\\PHYSICALDRIVE2"), "probe-undo-PHYSICALDRIVE2.bin");
  // The space becomes an underscore; a path with no last part, as in the next case, takes the name
  // "target".
  EXPECT_EQ(DefaultUndoFile("images/card one.img"), "probe-undo-card_one.img.bin");
  EXPECT_EQ(DefaultUndoFile("/"), "probe-undo-target.bin");
}

}  // namespace
}  // namespace disktest::cli
