// Stop pressed while the write worker runs on its own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "recorded_boxes.h"
#include "recording_window.h"
#include "scratch_dir.h"
#include "sequential_write_worker.h"
#include "test_control.h"

namespace disktest {
namespace {

TEST(WriteStop, LeavesAFileOfWholeBlocksRunStateOneAndTheControlsEnabled) {
  testing::ScratchDir dir;
  testing::RecordedBoxes boxes;
  TestState state;
  state.SizeLimit = std::int64_t{1} << 40;  // far more than the test lets it write
  auto window = std::make_shared<testing::RecordingWindow>();
  window->SetComboText(Control::KUB_BuffSize, "4000");
  ASSERT_TRUE(StartTest(state, window, SequentialWriteWorker));
  while (state.TotalBytes.load() < 4000 * 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Stop(state, *window);
  ASSERT_TRUE(boxes.WaitFor("END !"));
  EXPECT_EQ(state.RunState.load(), WriteDone);
  EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Chkfl.txt") % 4000, 0u);
  EXPECT_TRUE(window->Enabled(Control::Seq_Write));
  EXPECT_TRUE(window->Enabled(Control::KUB_BuffSize));
}

}  // namespace
}  // namespace disktest
