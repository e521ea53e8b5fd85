// The real window in a scratch directory, the real message boxes answered by the test, and a
// free space small enough that a write started by hand ends soon.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/run_record.h"
#include "fake_host.h"
#include "scratch_dir.h"
#include "shell/main_window.h"
#include "shell/qt_message_boxes.h"

namespace disktest::testing {

struct AnsweredBox {
  std::string caption;
  std::string text;
  bool operator==(const AnsweredBox&) const = default;
};

// Runs the events until done() holds; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// The boxes the window program shows its tests' boxes in, handed to the window; the test
// presses OK on them.
class BoxAnswerer {
 public:
  BoxAnswerer();
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // Waits for the oldest open box and presses its OK; nothing after timeoutMs.
  std::optional<AnsweredBox> AnswerNext(int timeoutMs = 20000);
  // Waits for an open box with text and presses its OK; nothing after timeoutMs.
  std::optional<AnsweredBox> Answer(const std::string& text, int timeoutMs = 20000);
  // Presses OK on every box open now.
  void AnswerOpen();
  // Presses OK on every box as it opens, also inside a box's own wait on the UI thread, until
  // Manual(); the answered boxes are kept in Answered().
  void Automatic();
  void Manual();
  std::vector<AnsweredBox> Answered() const { return answered_; }
  std::vector<QMessageBox*> OpenBoxes() const { return boxes_->OpenBoxes(); }
  const std::shared_ptr<shell::QtMessageBoxes>& Boxes() const { return boxes_; }

 private:
  AnsweredBox Press(QMessageBox& box);

  std::shared_ptr<shell::QtMessageBoxes> boxes_;
  QTimer automatic_;
  std::vector<AnsweredBox> answered_;
};

// The fake host, also keeping the name, kind and options of every opening.
class OpenRecordingHost : public FakeHost {
 public:
  using FakeHost::FakeHost;

  enum class Kind { CheckFile, TraceLog, Target };
  struct Open {
    std::string name;
    Kind kind;
    platform::OpenOptions options;
  };
  std::vector<Open> Opens() const;
  platform::Result<platform::File> OpenCheckFile(const std::string& path,
                                                 platform::CheckFileOpening how,
                                                 const platform::OpenOptions& options) override;
  platform::Result<platform::File> OpenTraceLog(const std::string& path) override;
  platform::Result<platform::File> OpenTarget(const std::string& name,
                                              const platform::OpenOptions& options) override;

 private:
  void Record(Open open);

  mutable std::mutex opensMutex_;
  std::vector<Open> opens_;
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  // Stops what runs, answers the boxes left and waits until every worker has returned.
  ~WindowTest() override;

  // The window as the program creates it, with the command line "program" args...
  TFm_DT& CreateWindow(const std::vector<std::string>& args = {});
  // Shows the window and waits until it is the active window.
  void ShowActive();
  // Waits until every worker of the window has returned, answering boxes meanwhile.
  bool WaitForWorkers(int timeoutMs = 60000);

  ScratchDir dir_;
  // The instance semaphore of this test alone: the restart step then finds no other instance.
  std::shared_ptr<OpenRecordingHost> host_ = std::make_shared<OpenRecordingHost>(
      platform::MachinePlaces{.postsFolders = {(dir_.Path() / "runtime").string()}});
  RunRecord state_;
  BoxAnswerer boxes_;
  std::unique_ptr<TFm_DT> window_;
  std::shared_ptr<const std::atomic<int>> workers_;
};

// 4 MiB: a write started by hand in the tests ends there.
inline constexpr std::uint64_t TestFreeBytes = 4 << 20;

}  // namespace disktest::testing
