/*
 * Builds the window, connects its controls and starts tests on workers that may outlast it.
 * StartWorker completes the settings and gives StartTest a function to run at the test's end. That
 * function makes the report, then posts it to the window's thread or, in unattended mode, writes a
 * verdict to stderr. What the workers share with the window is held by shared pointers, and the
 * destructor cuts the ways back to the window before its members go.
 */
#include "shell/main_window.h"

#include <utility>

#include "shell/qt_run_events.h"
#include "shell/qt_window_operations.h"
#include "shell/result_texts.h"
#include "shell/result_window.h"
#include "shell/shown_run.h"
#include "shell/ui_thread_queue.h"
#include "shell/window_run_report.h"
#include "shell/window_settings.h"
#include "shell/window_layout.h"
#include "workers/random_read_worker.h"
#include "workers/sequential_write_worker.h"
#include "workers/trace_replay_worker.h"
#include "workers/verify_worker.h"

using disktest::shell::QtWindowOperations;

namespace {

// The command disktest-cli runs the same test with.
std::string CommandOf(disktest::Worker worker) {
  if (worker == disktest::SequentialWriteWorker) return "write";
  if (worker == disktest::VerifyWorker) return "verify";
  if (worker == disktest::RandomReadWorker) return "random";
  // Whatever is not one of the three above counts as a replay, so a new worker needs its own line
  // here or its report names the wrong command.
  return "replay";
}

}  // namespace

// Members are initialised in the order of their declaration: plan_ is made from the member cycle_,
// since the parameter has been moved from by then, and events_ needs operations_ to exist.
TFm_DT::TFm_DT(disktest::RunRecord& state,
               std::shared_ptr<disktest::shell::QtMessageBoxes> boxes,
               std::shared_ptr<platform::Host> host, disktest::CycleSettings cycle)
    : rowDelegate_(disktest::shell::LineHeight),
      Rand_Read(this),
      Stop(this),
      ListBox1(this),
      Total_Size(this),
      File_cbox(this),
      Timer1(this),
      Speed(this),
      Seq_Write(this),
      Seq_Read(this),
      Total_Bytes(this),
      NO_BUFFERING(this),
      RANDOM_ACCESS(this),
      WRITE_THROUGH(this),
      Direct_Stream(this),
      Label1(this),
      KUB_BuffSize(this),
      Label2(this),
      Rand_ReqSize(this),
      RW_Value_Add(this),
      Label3(this),
      state_(state),
      host_(std::move(host)),
      cycle_(std::move(cycle)),
      plan_(cycle_),
      operations_(std::make_shared<QtWindowOperations>(*this)),
      events_(std::make_shared<disktest::shell::QtRunEvents>(operations_, boxes)),
      runningWorkers_(std::make_shared<std::atomic<int>>(0)),
      results_(std::make_shared<disktest::shell::UiThreadQueue>()) {
  const std::pair<QObject*, const char*> names[] = {
      {&Rand_Read, "Rand_Read"},         {&Stop, "Stop"},
      {&ListBox1, "ListBox1"},           {&Total_Size, "Total_Size"},
      {&File_cbox, "File_cbox"},         {&Timer1, "Timer1"},
      {&Speed, "Speed"},                 {&Seq_Write, "Seq_Write"},
      {&Seq_Read, "Seq_Read"},           {&Total_Bytes, "Total_Bytes"},
      {&NO_BUFFERING, "NO_BUFFERING"},   {&RANDOM_ACCESS, "RANDOM_ACCESS"},
      {&WRITE_THROUGH, "WRITE_THROUGH"}, {&Direct_Stream, "Direct_Stream"},
      {&Label1, "Label1"},               {&KUB_BuffSize, "KUB_BuffSize"},
      {&Label2, "Label2"},               {&Rand_ReqSize, "Rand_ReqSize"},
      {&RW_Value_Add, "RW_Value_Add"},   {&Label3, "Label3"},
      {&Speed.EditLabel, "Speed.EditLabel"},
      {&Total_Bytes.EditLabel, "Total_Bytes.EditLabel"},
      {&Total_Size.EditLabel, "Total_Size.EditLabel"},
  };
  for (const auto& [object, name] : names) object->setObjectName(name);
  boxes->BelongTo(*this);
  LayOut();
  SetTabOrder();
  BindEvents();
  // Starting the timer calls nothing by itself: Timer1Timer runs only once an event loop delivers
  // the timeout.
  Timer1.start();
  FormCreate();
}

TFm_DT::~TFm_DT() {
  // The order counts: first no more ticks, then operations_ lets go of the window while its
  // controls still exist, then the queue closes so that a late report cannot call ShowResult on a
  // destroyed window.
  Timer1.stop();
  operations_->Detach();
  results_->Close();
}

void TFm_DT::SetTabOrder() {
  QWidget* const order[] = {
      &Seq_Write,   &Seq_Read,     &Rand_Read,     &Stop,          &ListBox1,
      &Total_Size,  &File_cbox,    &Speed,         &Total_Bytes,   &NO_BUFFERING,
      &RANDOM_ACCESS, &WRITE_THROUGH, &Direct_Stream, &KUB_BuffSize, &Rand_ReqSize,
      &RW_Value_Add,
  };
  // Links neighbours in pairs: 16 controls make 15 links, and i + 1 stays inside the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  Seq_Write.setFocus();
}

void TFm_DT::BindEvents() {
  connect(&Rand_Read, &QPushButton::clicked, this, &TFm_DT::Rand_ReadClick);
  connect(&Stop, &QPushButton::clicked, this, &TFm_DT::StopClick);
  connect(&Timer1, &QTimer::timeout, this, &TFm_DT::Timer1Timer);
  connect(&Seq_Write, &QPushButton::clicked, this, &TFm_DT::Seq_WriteClick);
  connect(&Seq_Read, &QPushButton::clicked, this, &TFm_DT::Seq_ReadClick);
  connect(&Direct_Stream, &QPushButton::clicked, this, &TFm_DT::Direct_StreamClick);
  for (QPushButton* button : {&Seq_Write, &Seq_Read, &Rand_Read, &Direct_Stream, &Stop}) {
    // The filter keeps no state, so one object serves all the buttons.
    button->installEventFilter(&enterPresses_);
  }
}

std::shared_ptr<disktest::WindowOperations> TFm_DT::Operations() const { return operations_; }

void TFm_DT::StartWorker(disktest::Worker worker) {
  StartWorker(worker, plan_.Planned(Settings()));
}

void TFm_DT::StartWorker(disktest::Worker worker, disktest::RunSettings settings) {
  // Host and Random are replaced whatever the caller passed, so the window's tests share one host
  // and one random sequence.
  settings.Host = host_;
  settings.Random = random_;
  // Counted before the start, because a short test may end and count down before StartTest
  // returns.
  ++*runningWorkers_;
  auto shown = std::make_shared<disktest::shell::ShownRun>(events_);
  // The controls and the size limit are read now, while still on the window's side; the worker
  // gets copies. The record is captured by reference and must outlive the worker. The window's
  // pointer is only passed on to the queued call, not followed on the worker.
  const auto ended = [running = runningWorkers_, results = results_, shown, &state = state_,
                      command = CommandOf(worker),
                      given = disktest::shell::SettingsAsGivenOf(*this),
                      unattended = SizeLimit() != 0, this](const disktest::RunContext& run) {
    disktest::RunReport report =
        disktest::shell::WindowRunReport(run, command, given, *shown, state);
    if (unattended) {
      // Nothing may wait on a person before the restart: the verdict goes to stderr, where
      // disktest-cli's cycle puts its own.
      disktest::shell::WriteVerdict(report, stderr);
    } else {
      // Queued calls run only while the window lives: its end closes the queue.
      results->Post([this, report = std::move(report)]() mutable {
        // The lambda is mutable because a report captured in a const one could not be moved on.
        ShowResult(std::move(report));
      });
    }
    // Comes last, so a count of 0 means that the reports have been written or posted as well,
    // though a posted one may not be shown yet.
    --*running;
  };
  // A failed start takes its count back and leaves shownRun_ with the earlier test.
  if (!disktest::StartTest(state_, shown, std::move(settings), worker, ended)) {
    --*runningWorkers_;
    return;
  }
  shownRun_ = std::move(shown);
}

void TFm_DT::ShowResult(disktest::RunReport report) {
  // Later results reuse this window, so Result() keeps returning the same pointer once it is set.
  if (!resultWindow_) resultWindow_ = std::make_unique<disktest::shell::ResultWindow>();
  resultWindow_->ShowRun(std::move(report), *this);
}

disktest::RunSettings TFm_DT::Settings() { return disktest::shell::SettingsOf(*this); }
