// The unattended cycle in the real window: a size on the command line starts the write from
// window creation, the timer starts the verify without the system cache, and the verify ends
// with the restart step (the stand-in here).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/restart_standin.h"
#include "window_harness.h"
#include "workers/block_pattern.h"

namespace disktest {
namespace {

using testing::AnsweredBox;
using testing::WaitUntil;
using testing::WindowTest;

class WindowUnattendedTest : public WindowTest {
 protected:
  std::vector<OpenOptions> CheckFileOpens() const {
    std::vector<OpenOptions> options;
    for (const auto& open : host_->Opens()) {
      if (open.name != CheckFileName) continue;
      // The check boxes' options; every opening of the file is one as the check file.
      EXPECT_EQ(open.kind, testing::OpenRecordingHost::Kind::CheckFile);
      options.push_back(open.options);
    }
    return options;
  }
};

TEST_F(WindowUnattendedTest, TheWholeCycleWriteTimerVerifyUnbufferedAndRestart) {
  const int restartsBefore = platform::RecordedRestartRequests();
  TFm_DT& window = CreateWindow({"/1M"});
  // The write started during creation, before the window was shown.
  EXPECT_EQ(window.SizeLimit(), 1 << 20);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(workers_->load(), 1);  // it waits on its end box at the latest
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{"Disk Write Test", "END !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), WriteDone);
  EXPECT_EQ(std::filesystem::file_size(dir_.Path() / CheckFileName), 1u << 20);
  EXPECT_EQ(window.Total_Size.text(), "1,048,576");

  window.Timer1Timer();  // a first sample only
  EXPECT_EQ(workers_->load(), 0);
  EXPECT_FALSE(window.NO_BUFFERING.isChecked());
  window.Timer1Timer();  // the interval line, then the verify, whose start clears the list
  EXPECT_TRUE(window.NO_BUFFERING.isChecked());
  EXPECT_EQ(state_.RunState.load(), Running);
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{"Disk Read Test", "END !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), VerifyDone);
  EXPECT_EQ(window.ListBox1.count(), 0);  // no damaged block
  EXPECT_EQ(platform::RecordedRestartRequests(), restartsBefore + 1);
  EXPECT_EQ(CheckFileOpens(), (std::vector<OpenOptions>{{}, {.unbuffered = true}}));
  EXPECT_TRUE(window.NO_BUFFERING.isChecked());  // for every later test of the run
}

TEST_F(WindowUnattendedTest, ACheckFileFromBeforeTheRestartIsVerifiedThroughTheCache) {
  {
    std::ofstream file(dir_.Path() / CheckFileName, std::ios::binary);
    std::vector<std::uint32_t> words(65536 / 4, 1);
    file.write(reinterpret_cast<const char*>(words.data()), 65536);
  }
  const int restartsBefore = platform::RecordedRestartRequests();
  TFm_DT& window = CreateWindow({"/4G"});
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{"Disk Read Test", "END !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.RunState.load(), VerifyDone);
  EXPECT_EQ(CheckFileOpens(), (std::vector<OpenOptions>{{}}));
  EXPECT_FALSE(window.NO_BUFFERING.isChecked());
  EXPECT_EQ(platform::RecordedRestartRequests(), restartsBefore + 1);
}

TEST_F(WindowUnattendedTest, ADirectoryNamedLikeTheCheckFileDoesNotCountAsOne) {
  std::filesystem::create_directory(dir_.Path() / CheckFileName);
  CreateWindow({"/64K"});
  ASSERT_TRUE(boxes_.Answer("Open File Error !").has_value());
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{"Disk Write Test", "END !"}));
  EXPECT_TRUE(WaitForWorkers());
}

// Sizes that write no block: the timer never gets past its first step, so no verify follows.
class WindowNoBlockTest : public WindowUnattendedTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowNoBlockTest, TheCycleStaysAfterTheWrite) {
  TFm_DT& window = CreateWindow({GetParam()});
  EXPECT_NE(window.SizeLimit(), 0);
  ASSERT_EQ(boxes_.AnswerNext(), (AnsweredBox{"Disk Write Test", "END !"}));
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(state_.TotalBytes.load(), 0);
  for (int tick = 0; tick < 3; ++tick) window.Timer1Timer();
  EXPECT_EQ(workers_->load(), 0);
  EXPECT_EQ(window.ListBox1.count(), 0);
  EXPECT_FALSE(window.NO_BUFFERING.isChecked());
  EXPECT_EQ(std::filesystem::file_size(dir_.Path() / CheckFileName), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowNoBlockTest, ::testing::Values("/-1G", "4G extra"));

TEST_F(WindowUnattendedTest, ASizeThatIsNotThereOrZeroIsAttended) {
  for (const char* size : {"/0", "/abc", "  //  "}) {
    const TFm_DT& window = CreateWindow({size});
    EXPECT_EQ(window.SizeLimit(), 0) << size;
    EXPECT_EQ(workers_->load(), 0) << size;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / CheckFileName));
}

}  // namespace
}  // namespace disktest
