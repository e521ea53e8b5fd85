// Programs run under strace's system-call fault injection: chosen calls on chosen files fail,
// come back short, or stop the process so a test can act on its files mid-run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace disktest::testing {

// Why strace cannot inject faults on this machine (not installed, or tracing not allowed);
// empty when it can.
std::string StraceProblem();

struct Injection {
  std::filesystem::path log;                 // strace's own record of the calls it saw
  std::vector<std::filesystem::path> paths;  // only calls on these files are counted
  std::string calls;                         // "pwrite64", "openat,pread64", ...
  std::string inject;  // "pwrite64:error=EIO:when=5", ...; several separated by blanks
};

// The command line that runs program (its arguments after it) under strace with injection.
std::vector<std::string> UnderStrace(const Injection& injection,
                                     const std::vector<std::string>& program);

// Waits until the process that strace runs has been stopped by an injected SIGSTOP and
// returns its process id; -1 when that did not happen within timeout.
pid_t WaitForInjectedStop(const std::filesystem::path& log,
                          std::chrono::seconds timeout = std::chrono::seconds(60));

}  // namespace disktest::testing
