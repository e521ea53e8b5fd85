// What the window does on its events: creation, the five buttons and the five-second timer.
#include <cstdint>
#include <ctime>

#include "core/command_line_size.h"
#include "core/directory_caption.h"
#include "core/progress.h"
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
  state_.SizeLimit = disktest::CommandLineSize(win::GetCommandLineA());
  if (state_.SizeLimit == 0) return;
  // Unattended: verify a check file left from before the last restart, else write one.
  if (win::FileExists(disktest::CheckFileName)) {
    Seq_ReadClick();
  } else {
    Seq_WriteClick();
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
  // Unattended: a write that has ended is followed by its verify, without the system cache.
  if (state_.SizeLimit != 0 && state_.RunState.load() == disktest::WriteDone) {
    operations_->SetChecked(disktest::Control::NO_BUFFERING);
    Seq_ReadClick();
  }
}
