// Runs a program as a real process and collects what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace disktest::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not end by itself (killed at the time-out or by a signal)
  std::string out;
  std::string err;
  long peakResidentKiB = 0;  // the most memory it held at once (its rusage's ru_maxrss)
};

// Runs args[0] with args in directory (the current one when empty), no standard input, and
// kills it after timeoutMs. environment holds "NAME=value" entries that are added to the test's
// own environment or replace its entries of the same name.
ProcessResult RunProcess(const std::vector<std::string>& args,
                         const std::filesystem::path& directory = {}, int timeoutMs = 120000,
                         const std::vector<std::string>& environment = {});

// RunProcess with the program's stdout a pipe that nobody reads any more (its reading end closed,
// as after `| head` has ended): writes there fail with EPIPE, or SIGPIPE ends the program. out
// stays empty.
ProcessResult RunProcessWithBrokenStdout(const std::vector<std::string>& args,
                                         const std::filesystem::path& directory = {},
                                         int timeoutMs = 120000,
                                         const std::vector<std::string>& environment = {});

// The test's environment with the given "NAME=value" entries added or put in place of those of
// their name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries);

// Where this variable names a queue depth, every disktest-cli test command that a test runs
// (write, verify, check, cycle, random) runs with it, unless the test gives one itself: the
// full test runs the command-line tests once more one block at a time.
inline constexpr char TestQueueDepthVariable[] = "DISKTEST_TEST_QUEUE_DEPTH";
std::vector<std::string> WithTestQueueDepth(std::vector<std::string> args);

// The argument and environment arrays execve takes, made before a fork (the child may only
// call what is safe after one); they point into the strings this object keeps.
class ExecArrays {
 public:
  ExecArrays(const std::vector<std::string>& args, const std::vector<std::string>& environment);
  char* const* Argv() const { return argv_.data(); }
  char* const* Envp() const { return envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> entries_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Whether text holds part: for looking into what a process printed.
inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace disktest::testing
