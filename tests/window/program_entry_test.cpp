// The program entry's pieces in the test's own application: exceptions shown, the loop run
// until the main window closes.
#include "shell/program_entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "check_file.h"
#include "core/command_line_size.h"
#include "platform/host/machine_host.h"
#include "scratch_dir.h"
#include "shell/main_window.h"
#include "shell/result_window.h"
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
  shell::RunMainWindow(state, platform::MachineHost());
  EXPECT_TRUE(closed);
  // The boxes that were left are gone with the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_NE(window->objectName(), "Fm_DT");
    EXPECT_EQ(qobject_cast<QMessageBox*>(window), nullptr);
  }
}

// The result window is the program's too, but only the main window's closing ends it.
TEST(RunMainWindow, ClosingTheMainWindowEndsTheLoopWhileTheResultWindowIsOpen) {
  ScratchDir dir;
  testing::WriteCheckFileOf(dir.Path() / "Chkfl.txt", 65536, 16,
                            [](std::uint64_t k) { return static_cast<std::uint32_t>(k); });
  RunRecord state;
  bool started = false;
  bool closed = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
        box->accept();
      }
      auto* main = qobject_cast<TFm_DT*>(window);
      if (main == nullptr || closed) continue;
      if (!started) {
        started = true;
        main->Seq_ReadClick();
      } else if (main->Result() != nullptr && main->Result()->isVisible()) {
        closed = main->close();
      }
    }
  });
  driver.start(1);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  bool hung = false;
  QObject::connect(&watchdog, &QTimer::timeout, [&hung] {
    hung = true;
    QCoreApplication::exit(0);
  });
  watchdog.start(20000);
  shell::RunMainWindow(state, platform::MachineHost());
  watchdog.stop();
  driver.stop();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(hung) << "the loop went on after the main window closed";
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
  shell::RunMainWindow(state, platform::MachineHost());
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
  // The worker outlives the window; the record joins it at the test's end.
  RunRecord state;
  std::int64_t sizeLimit = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&state, &sizeLimit] {
    if (state.TotalBytes.load() == 0) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // A write that ended before this tick waits on its end box, which the close would leave
      // unanswered for good.
      if (auto* box = qobject_cast<QMessageBox*>(window)) box->accept();
      if (window->objectName() != "Fm_DT") continue;
      sizeLimit = qobject_cast<TFm_DT*>(window)->SizeLimit();
      window->close();
    }
  });
  closer.start(1);
  CycleSettings cycle;
  cycle.SizeLimit = CommandLineSize(CommandLineText(2, argv).c_str());
  shell::RunMainWindow(state, platform::MachineHost(), std::move(cycle));
  closer.stop();
  EXPECT_EQ(sizeLimit, 8 << 20);
  // The worker writes on without the window and ends; its end box, asked for once the window
  // has gone, is not shown, and the worker returns.
  ASSERT_TRUE(testing::WaitUntil([&state] { return state.RunState.load() == WriteDone; }));
  ASSERT_TRUE(testing::WaitUntil(
      [&dir] { return std::filesystem::file_size(dir.Path() / "Chkfl.txt") == 8u << 20; }));
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<QMessageBox*>(window), nullptr);
  }
}

// The window program's end while a worker waits on its end box, which closed with the window
// and is never answered: the process ends at once with 0, as it always has, and hangs on nothing.
void CloseTheWindowOnTheWritesEndBoxAndEndTheProgram() {
  // A program's end that waited for the worker would hang: the alarm ends it otherwise.
  alarm(60);
  std::optional<ScratchDir> dir(std::in_place);
  const char* argv[] = {"/usr/bin/disktest", "/1M"};
  RunRecord state;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    bool endBoxOpen = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(window);
      endBoxOpen = endBoxOpen || (box != nullptr && box->isVisible() && box->text() == "END !");
    }
    if (!endBoxOpen) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == "Fm_DT") window->close();
    }
  });
  closer.start(1);
  CycleSettings cycle;
  cycle.SizeLimit = CommandLineSize(CommandLineText(2, argv).c_str());
  shell::RunMainWindow(state, platform::MachineHost(), std::move(cycle));
  closer.stop();
  std::fprintf(stderr, "workers running at the end: %zu\n", state.Threads.Running());
  dir.reset();
  state.Threads.EndProgram(0);
}

TEST(RunMainWindowDeathTest, TheProgramsEndLeavesAWorkerWaitingOnAClosedBoxToTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CloseTheWindowOnTheWritesEndBoxAndEndTheProgram(), ::testing::ExitedWithCode(0),
              "workers running at the end: 1");
}

}  // namespace
}  // namespace disktest
