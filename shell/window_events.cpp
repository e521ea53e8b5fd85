// What the window does on its events: creation, the five buttons and the five-second timer.
#include <cstdint>
#include <ctime>
#include <memory>
#include <utility>

#include "core/directory_caption.h"
#include "core/progress.h"
#include "core/random_sequence.h"
#include "core/size_text.h"
#include "platform/current_folder.h"
#include "shell/main_window.h"
#include "shell/qt_window_operations.h"
#include "shell/shown_run.h"
#include "workers/block_pattern.h"
#include "workers/random_read_worker.h"
#include "workers/sequential_write_worker.h"
#include "workers/trace_replay_worker.h"
#include "workers/verify_worker.h"

void TFm_DT::FormCreate() {
  operations_->SetCaption(disktest::CurrentDirectoryCaption());
  // Seeded with the clock's whole seconds, cut to 32 bits.
  random_ =
      std::make_shared<disktest::RandomSequence>(static_cast<std::uint32_t>(std::time(nullptr)));
  // Comes last because the plan gets the window itself; by now random_ is set.
  plan_.Begin(*this, platform::FileExists(disktest::CheckFileName));
}

void TFm_DT::Seq_WriteClick() { StartWorker(disktest::SequentialWriteWorker); }

void TFm_DT::Seq_ReadClick() { StartWorker(disktest::VerifyWorker); }

void TFm_DT::Rand_ReadClick() { StartWorker(disktest::RandomReadWorker); }

void TFm_DT::Direct_StreamClick() { StartWorker(disktest::TraceReplayWorker); }

void TFm_DT::StopClick() {
  disktest::Stop(state_);
  // shownRun_ may be null, and then the click only stops and unlocks.
  if (shownRun_) shownRun_->NoteStopped();
  for (disktest::Control control : disktest::LockedControls) {
    // The click itself unlocks the controls; nothing here waits for the test's own end event.
    operations_->SetEnabled(control, true);
  }
}

void TFm_DT::Timer1Timer() {
  // The set interval, not a measured time, is given as the sample's length.
  const auto intervalMs = static_cast<std::uint32_t>(Timer1.interval());
  const auto sample = disktest::TakeInterval(state_, intervalMs);
  // Without a sample nothing is listed or noted, and the plan does not advance on this tick
  // either.
  if (!sample) return;
  // One string goes to both the list and the report's notes, so the two read the same.
  const std::string line = disktest::Grouped(sample->bytesPerSecond);
  operations_->AppendLine(line);
  if (shownRun_) shownRun_->NoteInterval(*sample, line);
  // The timer moves the cycle on from a write's end only; the plan takes the restart step at
  // the verify's own end.
  plan_.Advance(*this, state_);
}

void TFm_DT::Start(disktest::CycleStep step, disktest::RunSettings settings) {
  // Any step other than Write starts the verify, so a new CycleStep value would need its own case
  // here.
  StartWorker(step == disktest::CycleStep::Write ? disktest::SequentialWriteWorker
                                                 : disktest::VerifyWorker,
              std::move(settings));
}

void TFm_DT::ShowUnbuffered() { operations_->SetChecked(disktest::Control::NO_BUFFERING); }
