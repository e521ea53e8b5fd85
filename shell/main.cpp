// disktest: the storage tests in a window.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/host/standard_descriptors.h"
#include "shell/information_request.h"
#include "shell/program_entry.h"

int main(int argc, char** argv) {
  if (!linux_host::OpenNullOntoClosedStandardDescriptors()) return 1;
  if (const auto status = disktest::shell::AnswerInformationRequest(argc, argv, std::cout)) {
    return *status;
  }
  const int exitCode = disktest::shell::ProgramEntry(argc, argv);
  // A worker may still run on its detached thread: end without tearing down what it uses.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
