// What disktest-cli holds from its start to its exit, as the window program does: its count in
// the instance semaphore, so the two programs see each other, and the restart policy its tests
// carry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/terminal_output.h"
#include "core/instance_count.h"
#include "core/restart_step.h"
#include "platform/host.h"

namespace disktest::cli {

// The line that tells a restart step's decision on stderr.
std::string RestartDecisionNote(RestartDecision decision, bool requestRestart);

class ProgramInstance {
 public:
  // Counts the instance in host's posts; its restart policy tells the step's decisions on output
  // and, with --no-restart, requests no restart. The count is taken back at the end.
  ProgramInstance(const CliOptions& options, std::shared_ptr<TerminalOutput> output,
                  platform::Host& host);
  ProgramInstance(const ProgramInstance&) = delete;
  ProgramInstance& operator=(const ProgramInstance&) = delete;

  const RestartPolicy& Restart() const { return restart_; }
  // Why this instance could not be counted, or "": an instance that no restart step would see
  // does not run.
  std::string CountProblem() const;

 private:
  std::vector<std::string> postsFolders_;
  CountedInstance counted_;
  RestartPolicy restart_;
};

}  // namespace disktest::cli
