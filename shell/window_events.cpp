// What the window does on its events: creation, the five buttons and the five-second timer.
#include "command_line_size.h"
#include "directory_caption.h"
#include "main_window.h"
#include "progress.h"
#include "qt_window_operations.h"
#include "sequential_write_worker.h"
#include "block_pattern.h"
#include "win_api.h"

void TFm_DT::FormCreate() {
  operations_->SetCaption(disktest::CurrentDirectoryCaption());
  state_.SizeLimit = disktest::CommandLineSize(win::GetCommandLineA());
}

void TFm_DT::Seq_WriteClick() { StartWorker(disktest::SequentialWriteWorker); }

void TFm_DT::StopClick() { disktest::Stop(state_, *operations_); }

void TFm_DT::Timer1Timer() {
  const auto line = disktest::TakeIntervalSample(state_, static_cast<std::uint32_t>(Timer1.interval()));
  if (!line) return;
  operations_->AppendLine(*line);
}
