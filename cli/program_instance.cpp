#include "cli/program_instance.h"

namespace disktest::cli {

std::string RestartDecisionNote(RestartDecision decision, bool requestRestart) {
  switch (decision) {
    case RestartDecision::SoleInstance:
      return requestRestart
                 ? "restart step: no other instance is counted; restarting the machine"
                 : "restart step: no other instance is counted; a restart is due but not "
                   "requested (--no-restart)";
    case RestartDecision::OtherInstanceCounted:
      return "restart step: another instance is counted; no restart";
    case RestartDecision::NoSemaphore:
      return "restart step: the instance semaphore cannot be opened; no restart";
  }
  return {};
}

ProgramInstance::ProgramInstance(const CliOptions& options,
                                 std::shared_ptr<TerminalOutput> output) {
  const bool requestRestart = !options.noRestart;
  restart_ = {requestRestart, [output, requestRestart](RestartDecision decision) {
                output->Note(RestartDecisionNote(decision, requestRestart));
              }};
}

}  // namespace disktest::cli
