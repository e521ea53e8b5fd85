// The window program's message boxes: a box per call, no owner, the window usable meanwhile.
#include "shell/qt_message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <atomic>
#include <thread>

#include "futex_wait.h"
#include "window_harness.h"

namespace disktest {
namespace {

using testing::AnsweredBox;
using testing::WaitUntil;
using testing::WindowTest;

class QtMessageBoxesTest : public WindowTest {};

TEST_F(QtMessageBoxesTest, SeveralWorkersWaitOnTheirOwnBoxesWhileTheWindowGoesOnWorking) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  std::atomic<int> returned{0};
  std::thread first([&] {
    boxes_.Boxes()->Show({"Disk Test", "Write Error"});
    ++returned;
  });
  std::thread second([&] {
    boxes_.Boxes()->Show({"", "Read Error"});
    ++returned;
  });
  ASSERT_TRUE(WaitUntil([&] { return boxes_.OpenBoxes().size() == 2; }));
  for (QMessageBox* box : boxes_.OpenBoxes()) {
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
  }
  // The window is usable while both wait.
  QTest::mouseClick(&window.Stop, Qt::LeftButton);
  EXPECT_EQ(state_.RunState.load(), Stopped);
  EXPECT_EQ(returned.load(), 0);

  std::vector<AnsweredBox> answered{*boxes_.AnswerNext(), *boxes_.AnswerNext()};
  first.join();
  second.join();
  EXPECT_EQ(returned.load(), 2);
  std::sort(answered.begin(), answered.end(),
            [](const AnsweredBox& a, const AnsweredBox& b) { return a.text < b.text; });
  EXPECT_EQ(answered, (std::vector<AnsweredBox>{{shell::DefaultBoxCaption, "Read Error"},
                                                {"Disk Test", "Write Error"}}));
}

TEST_F(QtMessageBoxesTest, ABoxFromTheUiThreadKeepsTheEventsRunningUntilOk) {
  TFm_DT& window = CreateWindow();
  ShowActive();
  bool timerRan = false;
  QTimer::singleShot(0, [&] {
    timerRan = true;
    EXPECT_EQ(boxes_.OpenBoxes().size(), 1u);
    // Another box from a worker opens and is answered while the first still waits.
    std::thread worker([this] { boxes_.Boxes()->Show({"Worker", "inner"}); });
    EXPECT_TRUE(boxes_.Answer("inner").has_value());
    worker.join();
    QTest::mouseClick(&window.Stop, Qt::LeftButton);
    boxes_.Answer("outer");
  });
  boxes_.Boxes()->Show({"UI", "outer"});
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(state_.RunState.load(), Stopped);
  EXPECT_EQ(boxes_.Answered().back(), (AnsweredBox{"UI", "outer"}));
}

TEST(QtMessageBoxesShutdown, ClosesTheOpenBoxesAndLeavesTheirWorkersWaiting) {
  auto boxes = std::make_shared<shell::QtMessageBoxes>();
  std::atomic<bool> returned{false};
  std::atomic<pid_t> waiter{0};
  // The worker keeps the boxes it waits on, as a window's worker keeps its events.
  std::thread worker([&, boxes] {
    waiter = testing::ThisThreadId();
    boxes->Show({"Disk Write Test", "END !"});
    returned = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return boxes->OpenBoxes().size() == 1; }));
  QPointer<QMessageBox> box = boxes->OpenBoxes().front();
  boxes->Shutdown();
  EXPECT_TRUE(box.isNull());
  // The process ends around a worker that waits on a box; here the thread is left waiting. A
  // wake would have come within Shutdown and left it running to its return, never back in a
  // wait.
  EXPECT_TRUE(testing::WaitUntilInFutexWait(waiter));
  EXPECT_FALSE(returned.load());
  worker.detach();
}

}  // namespace
}  // namespace disktest
