// A test's events in the real window, told from a worker thread: the counters and the list on
// the UI thread in order, the boxes with the worker waiting for OK.
#include "shell/qt_run_events.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>

#include "window_harness.h"

namespace disktest {
namespace {

using testing::AnsweredBox;
using testing::WaitUntil;
using testing::WindowTest;

class QtRunEventsTest : public WindowTest {};

// Polls with a zero timeout, so the UI thread is not held up while the worker may need it.
bool Ready(const std::future<void>& told) {
  return told.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST_F(QtRunEventsTest, TheWindowShowsTheCountersAndLinesThenWaitsOnEachBox) {
  TFm_DT& window = CreateWindow();
  auto events = std::make_shared<shell::QtRunEvents>(window.Operations(), boxes_.Boxes());
  // The worker needs its own thread because ShowBox holds its caller until OK, while this thread
  // answers. The lambda's copy of the pointer keeps the events alive for it.
  std::future<void> told = std::async(std::launch::async, [events] {
    // 2 to the 32nd, one more than 32 bits hold, so a size cut to 32 bits would show as 0.
    events->SizeMeasured(4294967296);
    events->ProgressMade({1048576, 524288});
    events->BlockDamaged({4096, 2, 4100, 0, DamageClass::Zeroed});
    events->Failed({FailureKind::Read, platform::ErrorOfErrno(EACCES)});
    events->ShowBox({"Disk Test", "Read Error"});
    events->ShowBox({"", "END !"});
    events->Finished(VerifyDone);
  });
  const std::optional<AnsweredBox> first = boxes_.Answer("Read Error");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (AnsweredBox{"Disk Test", "Read Error"}));
  // What came before the box is on the screen by the time it opens.
  EXPECT_EQ(window.Total_Size.text(), "4,294,967,296");
  EXPECT_EQ(window.Total_Bytes.text(), "1,048,576");
  EXPECT_EQ(window.Speed.text(), "524,288");
  ASSERT_EQ(window.ListBox1.count(), 1);
  // The damage told as 4096, 2, 4100, 0 becomes two pairs: a number grouped by thousands and, in
  // brackets, a value padded to eight digits.
  EXPECT_EQ(window.ListBox1.item(0)->text(), "FileBuff Error At: 4,096(00000002) 4,100(00000000)");
  // The worker waits on the next box until it is answered.
  ASSERT_TRUE(WaitUntil([this] { return !boxes_.OpenBoxes().empty(); }));
  // Finished comes after this box in the worker, so the future cannot be ready while the box waits
  // for OK.
  EXPECT_FALSE(Ready(told));
  const std::optional<AnsweredBox> end = boxes_.AnswerNext();
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, (AnsweredBox{"Error", "END !"})) << "a box without a caption has the default";
  ASSERT_TRUE(WaitUntil([&] { return Ready(told); }));
  // Rethrows an exception from the worker, which would otherwise go unnoticed.
  told.get();
  EXPECT_EQ(window.ListBox1.count(), 1) << "a failure and the end show nothing of their own";
}

TEST_F(QtRunEventsTest, TheStartClearsTheListAndTheCountersAndLocksTheSettingsAtOnce) {
  TFm_DT& window = CreateWindow();
  // Old contents are put in first, or empty fields afterwards would prove nothing.
  window.ListBox1.addItem("old");
  window.Total_Size.setText("1");
  window.Total_Bytes.setText("2");
  window.Speed.setText("3");
  shell::QtRunEvents events(window.Operations(), boxes_.Boxes());
  // Called on the UI thread with no events run before the checks, so the window must have changed
  // by the time it returns.
  events.Starting();
  EXPECT_EQ(window.ListBox1.count(), 0);
  EXPECT_EQ(window.Total_Size.text(), "");
  EXPECT_EQ(window.Total_Bytes.text(), "");
  EXPECT_EQ(window.Speed.text(), "");
  for (QWidget* locked : std::initializer_list<QWidget*>{
           &window.KUB_BuffSize, &window.Rand_ReqSize, &window.RANDOM_ACCESS,
           &window.NO_BUFFERING, &window.WRITE_THROUGH, &window.Seq_Write, &window.Seq_Read,
           &window.Rand_Read, &window.Direct_Stream}) {
    EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
  }
  // Stop has to stay usable so that a running test can be ended.
  for (QWidget* free : std::initializer_list<QWidget*>{&window.Stop, &window.RW_Value_Add,
                                                      &window.File_cbox, &window.ListBox1}) {
    EXPECT_TRUE(free->isEnabled()) << free->objectName().toStdString();
  }
}

}  // namespace
}  // namespace disktest
