// What disktest-cli holds from its start to its exit, as the window program does: its count in
// the instance semaphore, so the two programs see each other, and the restart step's policy.
#pragma once

#include <memory>

#include "cli/cli_options.h"
#include "cli/terminal_output.h"
#include "core/instance_count.h"
#include "core/restart_step.h"

namespace disktest::cli {

// The line that tells a restart step's decision on stderr.
std::string RestartDecisionNote(RestartDecision decision, bool requestRestart);

class ProgramInstance {
 public:
  // Counts the instance and has the restart step tell its decisions on output; with
  // --no-restart the step requests no restart.
  ProgramInstance(const CliOptions& options, std::shared_ptr<TerminalOutput> output);
  // Puts the default restart policy back and takes the count back.
  ~ProgramInstance();
  ProgramInstance(const ProgramInstance&) = delete;
  ProgramInstance& operator=(const ProgramInstance&) = delete;

 private:
  CountedInstance counted_;
};

}  // namespace disktest::cli
