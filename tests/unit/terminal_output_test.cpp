/*
 * Shows boxes through TerminalOutput::Box and reads back the two records kept of them. Boxes is a
 * list of the first boxes that stops growing at KeptBoxesMaximum, while BoxCounts holds one entry
 * for each distinct pair of caption and text, in the order they first appeared, and goes on
 * counting after the list is full.
 */
#include "cli/terminal_output.h"

#include <gtest/gtest.h>

namespace disktest::cli {
namespace {

TEST(TerminalOutput, ABoxKeepsItsTextButNotTheLineBreakOfASystemText) {
  TerminalOutput output(true);
  output.Box("Access is denied.\r\n", nullptr);
  output.Box("END !", "Disk Read Test");
  const auto boxes = output.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Access is denied.");
  EXPECT_EQ(boxes[0].caption, "");
  EXPECT_EQ(boxes[1].text, "END !");
  EXPECT_EQ(boxes[1].caption, "Disk Read Test");
}

// Before, every box was kept: a storm of read errors grew the program by megabytes a second.
TEST(TerminalOutput, KeepsTheFirstBoxesAndCountsEveryBoxPerCaptionAndText) {
  TerminalOutput output(true);
  constexpr std::uint64_t storm = 100000;
  output.Box("Open File Error !", nullptr);
  for (std::uint64_t i = 0; i < storm; ++i) output.Box("Read Error", "Disk Test");
  output.Box("END !", "Disk Read Test");
  const auto boxes = output.Boxes();
  // 100,002 boxes were shown, and the list was full before the last of them: END ! is missing here
  // and appears only in the counts.
  ASSERT_EQ(boxes.size(), KeptBoxesMaximum);
  EXPECT_EQ(boxes.front().text, "Open File Error !");
  EXPECT_EQ(boxes.back().text, "Read Error");
  const auto counts = output.BoxCounts();
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0].box.text, "Open File Error !");
  EXPECT_EQ(counts[0].count, 1u);
  EXPECT_EQ(counts[1].box.caption, "Disk Test");
  EXPECT_EQ(counts[1].count, storm);
  EXPECT_EQ(counts[2].box.caption, "Disk Read Test");
  EXPECT_EQ(counts[2].count, 1u);
}

}  // namespace
}  // namespace disktest::cli
