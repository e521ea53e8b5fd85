// disktest as the end-to-end tests run it: linked with the restart stand-in, and each decision
// of the restart step told on standard error, so a test sees a restart held back when it is.
#include <cstdio>
#include <iostream>

#include "core/restart_step.h"
#include "platform/host/standard_descriptors.h"
#include "shell/information_request.h"
#include "shell/program_entry.h"

namespace {

const char* DecisionName(disktest::RestartDecision decision) {
  switch (decision) {
    case disktest::RestartDecision::SoleInstance: return "sole instance";
    case disktest::RestartDecision::OtherInstanceCounted: return "another instance counted";
    case disktest::RestartDecision::NoSemaphore: return "no semaphore";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (!linux_host::OpenNullOntoClosedStandardDescriptors()) return 1;
  if (const auto status = disktest::shell::AnswerInformationRequest(argc, argv, std::cout)) {
    return *status;
  }
  const auto tell = [](disktest::RestartDecision decision) {
    std::fprintf(stderr, "restart step decided: %s\n", DecisionName(decision));
    std::fflush(stderr);
  };
  return disktest::shell::ProgramEntry(argc, argv, {.requestRestart = true, .tell = tell});
}
