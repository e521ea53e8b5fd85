// disktest: the storage tests in a window.
#include <iostream>

#include "platform/host/standard_descriptors.h"
#include "shell/information_request.h"
#include "shell/program_entry.h"

// The standard descriptors are filled before anything else, so that a file opened later cannot
// take a closed one's number and receive the program's output.
int main(int argc, char** argv) {
  if (!linux_host::OpenNullOntoClosedStandardDescriptors()) return 1;
  if (const auto status = disktest::shell::AnswerInformationRequest(argc, argv, std::cout)) {
    return *status;
  }
  return disktest::shell::ProgramEntry(argc, argv);
}
