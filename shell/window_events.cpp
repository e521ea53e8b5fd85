// What the window does on its events: creation, the five buttons and the five-second timer.
#include <cstdint>
#include <ctime>

#include "core/command_line_size.h"
#include "core/directory_caption.h"
#include "core/progress.h"
#include "core/unattended_cycle.h"
#include "platform/win_api.h"
#include "shell/main_window.h"
#include "shell/qt_window_operations.h"
#include "workers/block_pattern.h"
#include "workers/next_random.h"
#include "workers/random_read_worker.h"
#include "workers/sequential_write_worker.h"
#include "workers/trace_replay_worker.h"
#include "workers/verify_worker.h"

void TFm_DT::FormCreate() {
  operations_->SetCaption(disktest::CurrentDirectoryCaption());
  disktest::SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  cycle_.SizeLimit = disktest::CommandLineSize(win::GetCommandLineA());
  switch (disktest::FirstCycleStep(cycle_.SizeLimit, win::FileExists(disktest::CheckFileName))) {
    case disktest::CycleStep::Write:
      Seq_WriteClick();
      break;
    case disktest::CycleStep::Verify:
      Seq_ReadClick();
      break;
    default:
      break;
  }
}

void TFm_DT::Seq_WriteClick() { StartWorker(disktest::SequentialWriteWorker); }

void TFm_DT::Seq_ReadClick() { StartWorker(disktest::VerifyWorker); }

void TFm_DT::Rand_ReadClick() { StartWorker(disktest::RandomReadWorker); }

void TFm_DT::Direct_StreamClick() { StartWorker(disktest::TraceReplayWorker); }

void TFm_DT::StopClick() { disktest::Stop(state_, *operations_); }

void TFm_DT::Timer1Timer() {
  const auto intervalMs = static_cast<std::uint32_t>(Timer1.interval());
  const auto line = disktest::TakeIntervalSample(state_, intervalMs);
  if (!line) return;
  operations_->AppendLine(*line);
  // The timer moves the cycle on from a write's end only; the restart step after a verify is
  // the verify worker's own.
  if (disktest::NextCycleStep(cycle_.SizeLimit, state_.RunState.load(),
                              state_.TotalBytes.load()) == disktest::CycleStep::VerifyUnbuffered) {
    operations_->SetChecked(disktest::Control::NO_BUFFERING);
    Seq_ReadClick();
  }
}
