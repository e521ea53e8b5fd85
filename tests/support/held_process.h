// A program running as a process of its own while a test talks to it line by line over its
// standard input and output, and then lets it end or kills it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace disktest::testing {

class HeldProcess {
 public:
  // Starts args[0] with args; its standard error goes to the test's.
  explicit HeldProcess(const std::vector<std::string>& args);
  // Kills the process if it still runs.
  ~HeldProcess();
  HeldProcess(const HeldProcess&) = delete;
  HeldProcess& operator=(const HeldProcess&) = delete;

  // Sends line and returns the process's next line of output, or "" after timeoutMs or at its
  // end of output.
  std::string Ask(const std::string& line, int timeoutMs = 20000);
  // Closes its input and waits for its end; returns its exit status, -1 when it did not exit.
  int Finish();
  // Kills it with SIGKILL and waits until it is gone.
  void Kill();

 private:
  pid_t pid_ = -1;
  linux_host::UniqueFd input_;
  linux_host::UniqueFd output_;
  std::string pending_;
};

}  // namespace disktest::testing
