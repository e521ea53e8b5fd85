// The program entry's pieces in the test's own application: exceptions shown, the loop run
// until the main window closes.
#include "shell/program_entry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <stdexcept>

#include "core/command_line_size.h"
#include "platform/win_api.h"
#include "scratch_dir.h"
#include "shell/main_window.h"
#include "window_harness.h"

namespace disktest {
namespace {

using testing::ScratchDir;

// Presses OK on each modal box while it lives and keeps the last one's text and caption.
class ModalBoxAnswer {
 public:
  ModalBoxAnswer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        caption = box->windowTitle();
        box->accept();
      }
    });
    timer_.start(10);
  }
  QString text = "(no box)";
  QString caption;

 private:
  QTimer timer_;
};

TEST(RunShowingExceptions, ShowsAStandardExceptionsMessageAndLetsNothingEscape) {
  ModalBoxAnswer box;
  EXPECT_NO_THROW(shell::RunShowingExceptions([] { throw std::runtime_error("no window"); }));
  EXPECT_EQ(box.text, "no window");
  EXPECT_EQ(box.caption, QApplication::applicationName());
}

TEST(RunShowingExceptions, ShowsAnyOtherExceptionWithAnEmptyMessage) {
  ModalBoxAnswer box;
  EXPECT_NO_THROW(shell::RunShowingExceptions([] { throw 42; }));
  EXPECT_EQ(box.text, "");
}

TEST(Application, AnExceptionFromAnEventHandlerIsShownAndTheEventsGoOn) {
  ModalBoxAnswer box;
  bool later = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("in a handler"); });
  QTimer::singleShot(20, [&later] { later = true; });
  ASSERT_TRUE(testing::WaitUntil([&] { return later; }));
  EXPECT_EQ(box.text, "in a handler");
}

TEST(RunMainWindow, ClosingTheMainWindowEndsTheLoopWhileABoxIsStillOpen) {
  ScratchDir dir;
  RunRecord state;
  bool closed = false;
  // Inside the loop: a box from the UI thread (a block size the test refuses) waits for OK, and
  // meanwhile the window is closed.
  QTimer::singleShot(0, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* main = qobject_cast<TFm_DT*>(window)) {
        main->KUB_BuffSize.setEditText("0");
        main->Seq_WriteClick();
      }
    }
  });
  QTimer::singleShot(50, [&closed] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == "Fm_DT") {
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle().toStdString(), std::filesystem::current_path().string());
        closed = window->close();
      }
    }
  });
  shell::RunMainWindow(state);
  EXPECT_TRUE(closed);
  // The boxes that were left are gone with the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_NE(window->objectName(), "Fm_DT");
    EXPECT_EQ(qobject_cast<QMessageBox*>(window), nullptr);
  }
}

// Before, the loop ran on for good: the quit that Qt posts when the last window closes is taken
// back again when a window opens before it is delivered, here a worker's box.
TEST(RunMainWindow, ABoxThatOpensRightAfterTheCloseCannotKeepTheLoopRunning) {
  ScratchDir dir;
  RunRecord state;
  bool hung = false;
  QTimer::singleShot(0, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == "Fm_DT") window->close();
    }
    // As the window's boxes open a worker's box.
    auto* box = new QMessageBox(QMessageBox::NoIcon, "Disk Write Test", "END !", QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->show();
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&hung] {
    hung = true;
    QCoreApplication::exit(0);
  });
  watchdog.start(20000);
  shell::RunMainWindow(state);
  watchdog.stop();
  EXPECT_FALSE(hung) << "the loop went on after the window closed";
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) box->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RunMainWindow, ClosingTheWindowWhileATestRunsEndsTheLoopAndTheWorkerGoesOnCutOff) {
  ScratchDir dir;
  const char* argv[] = {"/usr/bin/disktest", "/8M"};
  // The program's own record: the worker outlives this test, as it would outlive the window.
  RunRecord& state = TheRunRecord();
  std::int64_t sizeLimit = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&state, &sizeLimit] {
    if (state.TotalBytes.load() == 0) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != "Fm_DT") continue;
      sizeLimit = qobject_cast<TFm_DT*>(window)->SizeLimit();
      window->close();
    }
  });
  closer.start(1);
  CycleSettings cycle;
  cycle.SizeLimit = CommandLineSize(CommandLineText(2, argv).c_str());
  shell::RunMainWindow(state, std::move(cycle));
  closer.stop();
  EXPECT_EQ(sizeLimit, 8 << 20);
  // The worker writes on without the window and ends; its end box then waits for good, as the
  // process would end around it.
  ASSERT_TRUE(testing::WaitUntil([&state] { return state.RunState.load() == WriteDone; }));
  ASSERT_TRUE(testing::WaitUntil(
      [&dir] { return std::filesystem::file_size(dir.Path() / "Chkfl.txt") == 8u << 20; }));
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<QMessageBox*>(window), nullptr);
  }
}

}  // namespace
}  // namespace disktest
