// The one window of the tool: the list of speed lines and damage reports on the left, the
// settings and test buttons on the right, the counters and the target along the bottom.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/cycle_plan.h"
#include "core/random_sequence.h"
#include "core/run_control.h"
#include "core/run_record.h"
#include "core/run_report.h"
#include "core/unattended_cycle.h"
#include "platform/host.h"
#include "shell/enter_presses_button.h"
#include "shell/fixed_row_delegate.h"
#include "shell/labeled_edit.h"
#include "shell/window_operations.h"

namespace disktest::shell {
class QtMessageBoxes;
class QtRunEvents;
class QtWindowOperations;
class ResultWindow;
class ShownRun;
class UiThreadQueue;
}

class TFm_DT : public QWidget, private disktest::CycleProgram {
  Q_OBJECT

 public:
  // Lays the window out, binds its events, starts Timer1 and runs FormCreate; hidden until
  // shown. state is the test record the window's tests share; they run on host and in cycle
  // (its size is the one on the command line: nonzero is unattended mode), and show their boxes
  // in boxes.
  TFm_DT(disktest::RunRecord& state, std::shared_ptr<disktest::shell::QtMessageBoxes> boxes,
         std::shared_ptr<platform::Host> host, disktest::CycleSettings cycle = {});
  // Cuts the running workers off from the window first; they go on without it.
  ~TFm_DT() override;

 private:
  // Made before the list and gone after it: the list draws its rows with it.
  disktest::shell::FixedRowDelegate rowDelegate_;
  // Installed on the push buttons, which it outlives.
  disktest::shell::EnterPressesButton enterPresses_;

 public:
  // The controls, in the window's order of declaration.
  QPushButton Rand_Read;
  QPushButton Stop;
  QListWidget ListBox1;
  disktest::shell::LabeledEdit Total_Size;
  QComboBox File_cbox;
  QTimer Timer1;
  disktest::shell::LabeledEdit Speed;
  QPushButton Seq_Write;
  QPushButton Seq_Read;
  disktest::shell::LabeledEdit Total_Bytes;
  QCheckBox NO_BUFFERING;
  QCheckBox RANDOM_ACCESS;
  QCheckBox WRITE_THROUGH;
  QPushButton Direct_Stream;
  QLabel Label1;
  QComboBox KUB_BuffSize;
  QLabel Label2;
  QComboBox Rand_ReqSize;
  QComboBox RW_Value_Add;
  QLabel Label3;

  // The window's events; the click handlers return once the test's thread has started.
  void Rand_ReadClick();
  void StopClick();
  void Timer1Timer();
  void FormCreate();
  void Seq_WriteClick();
  void Seq_ReadClick();
  void Direct_StreamClick();

  // The window operations that the window's events carry out.
  std::shared_ptr<disktest::WindowOperations> Operations() const;
  // The command line's size; nonzero is unattended mode.
  std::int64_t SizeLimit() const { return cycle_.SizeLimit; }
  // How many of the workers that this window started have not yet returned; the count goes on
  // after the window is gone.
  std::shared_ptr<const std::atomic<int>> RunningWorkers() const { return runningWorkers_; }
  // The window that shows the last attended test's result; null until one has ended.
  disktest::shell::ResultWindow* Result() const { return resultWindow_.get(); }

 private:
  void LayOut();
  void SetTabOrder();
  void BindEvents();
  // The window's tests: the boxes' settings in the cycle.
  void StartWorker(disktest::Worker worker);
  void StartWorker(disktest::Worker worker, disktest::RunSettings settings);
  // Shows an attended test's report in the result window, opening it the first time.
  void ShowResult(disktest::RunReport report);

  // What the cycle's plan asks of the window.
  disktest::RunSettings Settings() override;
  void Start(disktest::CycleStep step, disktest::RunSettings settings) override;
  void ShowUnbuffered() override;

  disktest::RunRecord& state_;
  // The machine every test the window starts runs on.
  std::shared_ptr<platform::Host> host_;
  // Seeded at creation; each random read goes on where the last one left it.
  std::shared_ptr<disktest::RandomSequence> random_;
  // Handed to every test the window starts.
  disktest::CycleSettings cycle_;
  // Starts the cycle's tests at creation and on the timer, and hears every test's end.
  disktest::CyclePlan plan_;
  std::shared_ptr<disktest::shell::QtWindowOperations> operations_;
  // What the window's tests tell it.
  std::shared_ptr<disktest::shell::QtRunEvents> events_;
  // Shared with the workers' ends, which may come after the window is gone.
  std::shared_ptr<std::atomic<int>> runningWorkers_;
  // What the newest attended test showed, kept for its report; null in unattended mode.
  std::shared_ptr<disktest::shell::ShownRun> shownRun_;
  // Hands the attended tests' reports from their workers to the result window until the window
  // is gone.
  std::shared_ptr<disktest::shell::UiThreadQueue> results_;
  std::unique_ptr<disktest::shell::ResultWindow> resultWindow_;
};
