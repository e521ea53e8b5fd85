#include "terminal_output.h"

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

}  // namespace
}  // namespace disktest::cli
