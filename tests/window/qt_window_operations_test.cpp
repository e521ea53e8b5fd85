// The window operations from worker threads: carried out on the UI thread, in order, and
// harmless once the window is gone.
#include "shell/qt_window_operations.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "futex_wait.h"
#include "window_harness.h"

namespace disktest {
namespace {

using testing::WaitUntil;
using testing::WindowTest;

class QtWindowOperationsTest : public WindowTest {};

TEST_F(QtWindowOperationsTest, AWorkersCallsTakeEffectOnTheUiThreadInTheOrderMade) {
  TFm_DT& window = CreateWindow();
  std::shared_ptr<WindowOperations> operations = window.Operations();
  std::thread worker([&] {
    operations->AppendLine("old line");
    operations->SetText(Control::Total_Bytes, "1,024");
    operations->SetEnabled(Control::Seq_Read, false);
    operations->SetChecked(Control::WRITE_THROUGH);
    operations->SetCaption("测试 caption");
  });
  worker.join();
  // Nothing has been done yet: the UI thread has not run its events.
  EXPECT_EQ(window.ListBox1.count(), 0);
  // A call on the UI thread comes after the ones queued before it.
  operations->ClearLines();
  EXPECT_EQ(window.ListBox1.count(), 0);
  EXPECT_EQ(window.Total_Bytes.text(), "1,024");
  EXPECT_FALSE(window.Seq_Read.isEnabled());
  EXPECT_TRUE(window.WRITE_THROUGH.isChecked());
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("测试 caption"));
}

TEST_F(QtWindowOperationsTest, AWorkerReadsTheBoxesWhileTheUiThreadRunsItsEvents) {
  TFm_DT& window = CreateWindow();
  window.Rand_ReqSize.setEditText(QString::fromUtf8("32M(充分基准)32m"));
  window.NO_BUFFERING.setChecked(true);
  std::shared_ptr<WindowOperations> operations = window.Operations();
  auto answers = std::async(std::launch::async, [&] {
    return std::make_tuple(operations->ReadComboText(Control::Rand_ReqSize, 511),
                           operations->ReadComboText(Control::Rand_ReqSize, 6),
                           operations->ReadComboText(Control::File_cbox, 255),
                           operations->IsChecked(Control::NO_BUFFERING),
                           operations->IsChecked(Control::RANDOM_ACCESS));
  });
  ASSERT_TRUE(WaitUntil([&] {
    return answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  const auto [whole, cut, target, unbuffered, randomAccess] = answers.get();
  EXPECT_EQ(whole, "32M(充分基准)32m");
  EXPECT_EQ(cut, "32M(充分");  // six characters, none of them split
  EXPECT_EQ(target, R"(\\.\PHYSICALDRIVE2)");
  EXPECT_TRUE(unbuffered);
  EXPECT_FALSE(randomAccess);
}

TEST_F(QtWindowOperationsTest, OnceTheWindowIsGoneCallsDoNothingAndAWaitingReadGetsNothing) {
  CreateWindow().KUB_BuffSize.setEditText("64K");
  std::shared_ptr<WindowOperations> operations = window_->Operations();
  std::atomic<pid_t> asker{0};
  // The UI thread does not answer before the window goes, so the read is dropped unanswered.
  auto pending = std::async(std::launch::async, [&] {
    asker = testing::ThisThreadId();
    return operations->ReadComboText(Control::KUB_BuffSize, 511);
  });
  // Events are not run meanwhile, so the read stays queued until the window goes.
  // It has queued its read and waits for the answer.
  ASSERT_TRUE(testing::WaitUntilInFutexWait(asker));
  window_.reset();
  EXPECT_EQ(pending.get(), "");
  std::thread late([&] {
    operations->AppendLine("after");
    operations->SetText(Control::Speed, "1");
    EXPECT_EQ(operations->ReadComboText(Control::KUB_BuffSize, 511), "");
    EXPECT_FALSE(operations->IsChecked(Control::NO_BUFFERING));
  });
  late.join();
  operations->SetCaption("on the UI thread");
  QTest::qWait(20);
}

}  // namespace
}  // namespace disktest
