#include "core/run_control.h"

#include <string>

#include "core/size_text.h"
#include "platform/win_api.h"

namespace disktest {
namespace {

constexpr Control lockedControls[] = {
    Control::KUB_BuffSize, Control::Rand_ReqSize, Control::RANDOM_ACCESS,
    Control::NO_BUFFERING, Control::WRITE_THROUGH, Control::Seq_Write,
    Control::Seq_Read,     Control::Rand_Read,    Control::Direct_Stream,
};

constexpr const char* settingsCaption = "Disk Test";

std::int32_t Low32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

win::DWORD OpenFlagsFrom(WindowOperations& window) {
  win::DWORD flags = 0;
  if (window.IsChecked(Control::RANDOM_ACCESS)) flags |= win::FILE_FLAG_RANDOM_ACCESS;
  if (window.IsChecked(Control::NO_BUFFERING)) flags |= win::FILE_FLAG_NO_BUFFERING;
  if (window.IsChecked(Control::WRITE_THROUGH)) flags |= win::FILE_FLAG_WRITE_THROUGH;
  return flags;
}

}  // namespace

std::int32_t BlockSizeOf(std::string_view text) { return Low32(ParseSizeText(text)); }

std::uint32_t ValueIncrementOf(std::string_view text) {
  return static_cast<std::uint32_t>(ParseSizeText(text));
}

std::unique_ptr<RunContext> PrepareTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
                                     std::shared_ptr<RunEvents> events,
                                     const CycleSettings& cycle) {
  RunSettings settings;
  settings.OpenFlags = OpenFlagsFrom(*window);
  settings.BlockSize = BlockSizeOf(window->ReadComboText(Control::KUB_BuffSize, SettingsTextMax));
  settings.ValueIncrement =
      ValueIncrementOf(window->ReadComboText(Control::RW_Value_Add, SettingsTextMax));
  settings.RandomRequestSize =
      Low32(ParseSizeText(window->ReadComboText(Control::Rand_ReqSize, SettingsTextMax)));
  // Read here on the calling thread, so no worker ever waits on the window for it.
  settings.TargetPath = window->ReadComboText(Control::File_cbox, TargetPathMax);
  settings.Cycle = cycle;

  if (!BlockSizeAllowed(settings.BlockSize)) {
    events->ShowBox({settingsCaption,
                     "Block size must be from 1 to " + Grouped(BlockSizeMax) + " bytes."});
    return nullptr;
  }
  AlignedBlock block = AlignedBlock::Allocate(static_cast<std::size_t>(settings.BlockSize));
  if (!block) {
    events->ShowBox({settingsCaption, "Not enough memory for a data block of " +
                                          Grouped(settings.BlockSize) + " bytes."});
    return nullptr;
  }

  std::uint64_t runNumber = 0;
  {
    std::lock_guard gate(state.RunGate);
    runNumber = ++state.CurrentRun;
    state.RunState = Running;
    state.TotalBytes = 0;
  }
  state.PreviousTotal = 0;

  window->ClearLines();
  window->SetText(Control::Speed, "");
  window->SetText(Control::Total_Bytes, "");
  window->SetText(Control::Total_Size, "");
  for (Control control : lockedControls) window->SetEnabled(control, false);
  return std::make_unique<RunContext>(state, std::move(events), std::move(block), runNumber,
                                   std::move(settings));
}

bool StartTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
               std::shared_ptr<RunEvents> events, Worker worker,
               std::function<void()> finished) {
  return StartTest(state, std::move(window), std::move(events), worker,
                   [finished = std::move(finished)](const RunContext&) {
                     if (finished) finished();
                   });
}

bool StartTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
               std::shared_ptr<RunEvents> events, Worker worker,
               std::function<void(const RunContext&)> finished) {
  return StartTest(state, std::move(window), std::move(events), CycleSettings{}, worker,
                   std::move(finished));
}

bool StartTest(RunRecord& state, std::shared_ptr<WindowOperations> window,
               std::shared_ptr<RunEvents> events, const CycleSettings& cycle, Worker worker,
               std::function<void(const RunContext&)> finished) {
  std::shared_ptr<RunContext> run = PrepareTest(state, std::move(window), std::move(events), cycle);
  if (!run) return false;
  return win::CreateThread([run, worker, finished = std::move(finished)] {
           worker(*run);
           if (finished) finished(*run);
         }) == win::TRUE;
}

void Stop(RunRecord& state, WindowOperations& window) {
  {
    std::lock_guard gate(state.RunGate);
    state.RunState = Stopped;
    state.TotalBytes = 0;
  }
  state.PreviousTotal = 0;
  for (Control control : lockedControls) window.SetEnabled(control, true);
}

}  // namespace disktest
