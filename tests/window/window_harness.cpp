/*
 * Drives a real window from a test on the UI thread. WaitUntil() runs the event loop until a
 * condition holds, and the box and worker waits are built on it, so boxes and timers keep working
 * while a test waits. Pressed boxes are logged in answered_, and file openings are logged by the
 * host before the fake host handles them. CreateWindow() has to come before ShowActive(), and
 * teardown ends the workers before it destroys the window.
 */
#include "window_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "core/command_line_size.h"

namespace disktest::testing {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // The clock is read only after done() has failed, so a condition that already holds succeeds
    // even with a timeout of 0.
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(2);
  }
  return true;
}

BoxAnswerer::BoxAnswerer() : boxes_(std::make_shared<shell::QtMessageBoxes>()) {
  automatic_.setInterval(10);
  QObject::connect(&automatic_, &QTimer::timeout, [this] { AnswerOpen(); });
}

BoxAnswerer::~BoxAnswerer() {
  boxes_->Shutdown();  // on the UI thread, as the boxes ask
}

AnsweredBox BoxAnswerer::Press(QMessageBox& box) {
  // The texts are copied before the click, because the click ends the box.
  AnsweredBox answered{box.windowTitle().toStdString(), box.text().toStdString()};
  QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
  return answered;
}

std::optional<AnsweredBox> BoxAnswerer::AnswerNext(int timeoutMs) {
  if (!WaitUntil([this] { return !boxes_->OpenBoxes().empty(); }, timeoutMs)) return std::nullopt;
  answered_.push_back(Press(*boxes_->OpenBoxes().front()));
  return answered_.back();
}

std::optional<AnsweredBox> BoxAnswerer::Answer(const std::string& text, int timeoutMs) {
  QMessageBox* found = nullptr;
  const auto open = [&] {
    for (QMessageBox* box : boxes_->OpenBoxes()) {
      // There is no break: if several open boxes share the text, the last one in OpenBoxes() is
      // pressed.
      if (box->text().toStdString() == text) found = box;
    }
    return found != nullptr;
  };
  if (!WaitUntil(open, timeoutMs)) return std::nullopt;
  answered_.push_back(Press(*found));
  return answered_.back();
}

void BoxAnswerer::AnswerOpen() {
  for (QMessageBox* box : boxes_->OpenBoxes()) answered_.push_back(Press(*box));
}

void BoxAnswerer::Automatic() { automatic_.start(); }

void BoxAnswerer::Manual() { automatic_.stop(); }

std::vector<OpenRecordingHost::Open> OpenRecordingHost::Opens() const {
  std::lock_guard lock(opensMutex_);
  return opens_;
}

void OpenRecordingHost::Record(Open open) {
  // Openings can come from worker threads while the test reads the list, hence the lock here and
  // the copy made under it in Opens().
  std::lock_guard lock(opensMutex_);
  opens_.push_back(std::move(open));
}

platform::Result<platform::File> OpenRecordingHost::OpenCheckFile(
    const std::string& path, platform::CheckFileOpening how,
    const platform::OpenOptions& options) {
  Record({path, Kind::CheckFile, options});
  return FakeHost::OpenCheckFile(path, how, options);
}

platform::Result<platform::File> OpenRecordingHost::OpenTraceLog(const std::string& path) {
  Record({path, Kind::TraceLog, {}});
  return FakeHost::OpenTraceLog(path);
}

platform::Result<platform::File> OpenRecordingHost::OpenTarget(
    const std::string& name, const platform::OpenOptions& options) {
  Record({name, Kind::Target, options});
  return FakeHost::OpenTarget(name, options);
}

WindowTest::WindowTest() {
  host_->freeBytes = TestFreeBytes;
  std::filesystem::create_directory(dir_.Path() / "runtime");
}

WindowTest::~WindowTest() {
  // The stop comes first so that running work can end; boxes still appearing are then pressed by
  // the timer, and the window goes last.
  state_.RunState = Stopped;
  boxes_.Automatic();
  EXPECT_TRUE(WaitForWorkers()) << "a worker did not end";
  window_.reset();
}

TFm_DT& WindowTest::CreateWindow(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"/usr/bin/disktest"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  CycleSettings cycle;
  cycle.SizeLimit =
      CommandLineSize(CommandLineText(static_cast<int>(argv.size()), argv.data()).c_str());
  // On a second call the new window is built before the old one is destroyed, and workers_ then
  // follows the new one.
  window_ = std::make_unique<TFm_DT>(state_, boxes_.Boxes(), host_, std::move(cycle));
  workers_ = window_->RunningWorkers();
  return *window_;
}

void WindowTest::ShowActive() {
  window_->show();
  QApplication::setActiveWindow(window_.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
}

bool WindowTest::WaitForWorkers(int timeoutMs) {
  if (!workers_) return true;
  return WaitUntil(
      [this] {
        // A worker can be waiting on its box, so the count would not reach 0 without pressing it
        // here.
        boxes_.AnswerOpen();
        return workers_->load() == 0;
      },
      timeoutMs);
}

}  // namespace disktest::testing
