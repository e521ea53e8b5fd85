// What a new user met at the window, each mended: the window answers while a huge block is
// prepared, Enter presses the focused button, and a box shows its whole caption and opens
// above the window it belongs to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <thread>

#include "window_harness.h"

namespace disktest {
namespace {

using testing::AnsweredBox;
using testing::WaitUntil;
using testing::WindowTest;

class WindowFirstUseTest : public WindowTest {};

// Before, the block of 2,147,483,647 bytes was zeroed on the UI thread: the click returned after
// seconds and no timer fired meanwhile. Now the worker zeroes it before it opens the check file,
// and the window's timers fire all the while.
TEST_F(WindowFirstUseTest, TheWindowAnswersWhileTheLargestBlockIsPrepared) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  window.KUB_BuffSize.setEditText(QString(300, QChar('9')));  // saturates to 2^31-1
  int ticksBeforeOpen = 0;
  QTimer ticks;
  ticks.setInterval(5);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    if (host_->Opens().empty()) ++ticksBeforeOpen;
  });
  ticks.start();
  QTest::mouseClick(&window.Seq_Write, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([this] { return !host_->Opens().empty(); }, 120000));
  ticks.stop();
  EXPECT_GE(ticksBeforeOpen, 5);
  const auto end = boxes_.AnswerNext(120000);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, (AnsweredBox{"Disk Write Test", "END !"}));
  ASSERT_TRUE(WaitForWorkers(120000));
}

TEST_F(WindowFirstUseTest, EnterAndReturnPressTheFocusedButton) {
  host_->freeBytes = std::uint64_t{1} << 40;
  TFm_DT& window = CreateWindow();
  ShowActive();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    window.Seq_Write.setFocus();
    QTest::keyClick(&window.Seq_Write, key);
    EXPECT_EQ(state_.RunState.load(), Running) << key;
    EXPECT_FALSE(window.Seq_Write.isEnabled()) << key;
    window.Stop.setFocus();
    QTest::keyClick(&window.Stop, key);
    EXPECT_EQ(state_.RunState.load(), Stopped) << key;
    EXPECT_TRUE(window.Seq_Write.isEnabled()) << key;
    ASSERT_TRUE(boxes_.AnswerNext().has_value());
    ASSERT_TRUE(WaitForWorkers());
  }
}

TEST_F(WindowFirstUseTest, ABoxIsWideEnoughForItsCaptionAndText) {
  CreateWindow();
  ShowActive();
  struct Case {
    const char* caption;
    const char* text;
  };
  for (const Case& shown : {Case{"Disk Write Test", "END !"}, Case{"Disk Test", "Write Error"},
                            Case{"", "Test Read Error"},
                            Case{"Disk Test", "Block size must be from 1 to 2,147,483,647 "
                                              "bytes."}}) {
    std::thread worker([&] { boxes_.Boxes()->Show({shown.caption, shown.text}); });
    ASSERT_TRUE(WaitUntil([this] { return boxes_.OpenBoxes().size() == 1; }));
    QMessageBox& box = *boxes_.OpenBoxes().front();
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int captionWidth =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + shell::TitleBarChromeWidth;
    EXPECT_GE(box.width(), captionWidth) << shown.text;
    EXPECT_GE(box.width(), QFontMetrics(box.font()).horizontalAdvance(box.text())) << shown.text;
    ASSERT_TRUE(boxes_.AnswerNext().has_value());
    worker.join();
  }
}

// Before, the end box of a stopped write opened with no window it belonged to, and the click
// that started the next test at once could leave it behind the main window.
TEST_F(WindowFirstUseTest, TheEndBoxOfAStoppedRunOpensActiveAboveTheWindow) {
  host_->freeBytes = std::uint64_t{1} << 40;
  TFm_DT& window = CreateWindow();
  ShowActive();
  QTest::mouseClick(&window.Seq_Write, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([this] { return state_.TotalBytes.load() > 0; }));
  QTest::mouseClick(&window.Stop, Qt::LeftButton);
  QTest::mouseClick(&window.Seq_Write, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([this] { return boxes_.OpenBoxes().size() == 1; }));
  QMessageBox& box = *boxes_.OpenBoxes().front();
  EXPECT_EQ(box.text(), "END !");
  ASSERT_NE(box.windowHandle(), nullptr);
  EXPECT_EQ(box.windowHandle()->transientParent(), window.windowHandle());
  EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &box; }));
  ASSERT_TRUE(boxes_.AnswerNext().has_value());
  ASSERT_TRUE(WaitUntil([this] { return state_.TotalBytes.load() > 0; }));
  QTest::mouseClick(&window.Stop, Qt::LeftButton);
  ASSERT_TRUE(WaitForWorkers());
}

}  // namespace
}  // namespace disktest
