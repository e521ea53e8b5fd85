// The restart step as disktest-cli takes it, and so the boot unit: a run that a signal ended, or
// a verify that could not open or measure the check file, is never followed by a restart, which
// as a boot unit would restart for ever without testing anything. Says so when it held one back.
#pragma once

#include <atomic>
#include <memory>

#include "cli/terminal_output.h"
#include "cli/run_driver.h"
#include "core/unattended_cycle.h"

namespace disktest::cli {

class CliRestartStep {
 public:
  // Sets cycle up for disktest-cli: the restart step withdrawn from the first ending signal on,
  // none after a verify that checked nothing, and every decision heard.
  explicit CliRestartStep(CycleSettings& cycle);

  // After the run: when the cycle's restart step was held back before it decided anything, says
  // on output why no restart follows.
  void NoteHeldBack(const CycleSettings& cycle, const RunReport& result,
                    TerminalOutput& output) const;

 private:
  std::shared_ptr<std::atomic<bool>> decided_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace disktest::cli
