// Stop pressed while the write worker runs on its own thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/run_control.h"
#include "fake_host.h"
#include "poll_until.h"
#include "preset_settings.h"
#include "recording_events.h"
#include "scratch_dir.h"
#include "workers/sequential_write_worker.h"

namespace disktest {
namespace {

TEST(WriteStop, LeavesAFileOfWholeBlocksAndRunStateOne) {
  testing::ScratchDir dir;
  auto events = std::make_shared<testing::RecordingEvents>();
  RunRecord state;
  CycleSettings cycle;
  cycle.SizeLimit = std::int64_t{1} << 40;  // far more than the test lets it write
  ASSERT_TRUE(StartTest(state, events, testing::SettingsWithBlock("4000", cycle),
                        SequentialWriteWorker));
  ASSERT_TRUE(testing::PollUntil([&] { return state.TotalBytes.load() >= 4000 * 50; }));
  Stop(state);
  ASSERT_TRUE(events->WaitForBox("END !"));
  EXPECT_EQ(state.RunState.load(), WriteDone);
  EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Chkfl.txt") % 4000, 0u);
}

// Holds the first write that starts while held until released, and tells when a check file is
// being opened.
class HeldWrite : public testing::FakeHost {
 public:
  platform::Result<platform::File> OpenCheckFile(const std::string& path,
                                                 platform::CheckFileOpening how,
                                                 const platform::OpenOptions& options) override {
    {
      std::lock_guard lock(mutex_);
      ++opens_;
      changed_.notify_all();
    }
    return FakeHost::OpenCheckFile(path, how, options);
  }
  void WriteBegins(int) override {
    std::unique_lock lock(mutex_);
    if (hold_ && !heldOne_) {
      heldOne_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
    }
  }
  void Hold() {
    std::unique_lock lock(mutex_);
    hold_ = true;
    changed_.wait(lock, [this] { return heldOne_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  void WaitForOpens(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return opens_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int opens_ = 0;
  bool hold_ = false;
  bool heldOne_ = false;
};

// The check file is held alone; a test started right after Stop waits for the stopped worker
// to let go of it instead of failing to open it.
TEST(WriteStop, ATestStartedRightAfterStopWaitsForTheStoppedWorkersFile) {
  testing::ScratchDir dir;
  auto events = std::make_shared<testing::RecordingEvents>();
  auto host = std::make_shared<HeldWrite>();
  RunRecord state;
  CycleSettings cycle;
  cycle.SizeLimit = std::int64_t{1} << 40;
  RunSettings settings = testing::SettingsWithBlock("4096", cycle);
  settings.Host = host;
  ASSERT_TRUE(StartTest(state, events, settings, SequentialWriteWorker));
  host->Hold();  // the first worker now waits inside a write, holding the file
  Stop(state);
  ASSERT_TRUE(StartTest(state, events, settings, SequentialWriteWorker));
  host->WaitForOpens(2);
  host->Release();
  ASSERT_TRUE(testing::PollUntil([&] { return state.TotalBytes.load() > 0; }));
  Stop(state);
  ASSERT_TRUE(testing::PollUntil([&] { return events->Boxes().size() == 2; }));
  for (const testing::RecordedBox& box : events->Boxes()) EXPECT_EQ(box.text, "END !");
  EXPECT_EQ(std::filesystem::file_size(dir.Path() / "Chkfl.txt") % 4096, 0u);
}

}  // namespace
}  // namespace disktest
