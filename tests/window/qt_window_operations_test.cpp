// The window operations from worker threads: carried out on the UI thread, in order, and
// harmless once the window is gone.
#include "shell/qt_window_operations.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <thread>

#include "window_harness.h"

namespace disktest {
namespace {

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

TEST_F(QtWindowOperationsTest, OnceTheWindowIsGoneCallsDoNothing) {
  CreateWindow().KUB_BuffSize.setEditText("64K");
  std::shared_ptr<WindowOperations> operations = window_->Operations();
  // A call queued from a worker before the window goes is dropped with the window.
  std::thread early([&] { operations->AppendLine("queued"); });
  early.join();
  window_.reset();
  std::thread late([&] {
    operations->AppendLine("after");
    operations->SetText(Control::Speed, "1");
  });
  late.join();
  operations->SetCaption("on the UI thread");
  QTest::qWait(20);
}

}  // namespace
}  // namespace disktest
