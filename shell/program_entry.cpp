#include "shell/program_entry.h"

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

#include "core/command_line_size.h"
#include "core/instance_count.h"
#include "core/restart_step.h"
#include "platform/error_texts.h"
#include "platform/host/machine_host.h"
#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/qt_message_boxes.h"

namespace disktest::shell {
namespace {

// The window's boxes for as long as it lives. At the end, workers that wait on a box, or show
// one later, keep waiting: the process ends around them.
class WindowBoxes {
 public:
  WindowBoxes() : boxes_(std::make_shared<QtMessageBoxes>()) {}
  ~WindowBoxes() { boxes_->Shutdown(); }
  const std::shared_ptr<QtMessageBoxes>& Boxes() const { return boxes_; }
  WindowBoxes(const WindowBoxes&) = delete;
  WindowBoxes& operator=(const WindowBoxes&) = delete;

 private:
  std::shared_ptr<QtMessageBoxes> boxes_;
};

}  // namespace

void ShowException(const QString& message) {
  if (QApplication::instance() == nullptr) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  QMessageBox::critical(nullptr, QApplication::applicationName(), message);
}

void RunShowingExceptions(const std::function<void()>& steps) {
  try {
    steps();
  } catch (const std::exception& error) {
    ShowException(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowException(QString());
  }
}

void RunMainWindow(RunRecord& state, std::shared_ptr<platform::Host> host,
                   CycleSettings cycle) {
  WindowBoxes boxes;
  TFm_DT window(state, boxes.Boxes(), std::move(host), std::move(cycle));
  // The quit that Qt posts when the last window closes is taken back when another window opens
  // before it is delivered, as a worker's box may: the closing ends the loop itself.
  const QMetaObject::Connection closing = QObject::connect(
      qApp, &QGuiApplication::lastWindowClosed, [] { QCoreApplication::exit(0); });
  window.show();
  QApplication::exec();
  QObject::disconnect(closing);
}

int ProgramEntry(int& argc, char** argv, RestartPolicy restart) {
  auto withdrawn = std::make_shared<std::atomic<bool>>(false);
  // The window's tests; their workers are joined when it goes, after the application.
  RunRecord record;
  // Declared after the application so the count is taken back first, once the restart is
  // withdrawn.
  std::unique_ptr<Application> application;
  const std::shared_ptr<platform::Host> host = platform::MachineHost();
  const CountedInstance counted(*host);
  // An instance that no restart step would see does not run.
  if (const auto& error = counted.Count().error) {
    std::fprintf(stderr, "disktest: this instance cannot be counted (system error %u); it does "
                 "not run, as no restart step would see it\n", platform::ErrorNumber(*error));
    return 1;
  }
  RunShowingExceptions([&] {
    application = std::make_unique<Application>(argc, argv);
    RunMainWindow(record, host,
                  {CommandLineSize(CommandLineText(argc, argv).c_str()), std::move(restart),
                   withdrawn});
  });
  // The window is closed: a worker that still runs ends with the process, never in a restart.
  // It may wait on a box that is no longer shown, so the process does not wait for it.
  withdrawn->store(true);
  record.Threads.EndProgram(0);
  return 0;
}

}  // namespace disktest::shell
