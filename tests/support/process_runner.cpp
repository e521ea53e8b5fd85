/*
 * Forks and executes a program, then gathers its stdout and stderr through two pipes until both
 * end, and finally reaps it for its exit code and memory use. Both public runners share Run and
 * differ only in whether stdout keeps a reader. ExecArrays prepares the arguments and environment
 * beforehand, adding the test queue depth and the replaced variables, so the child has only system
 * calls left to make.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/linux/unique_fd.h"

namespace disktest::testing {
namespace {

struct Pipe {
  linux_host::UniqueFd read;
  linux_host::UniqueFd write;
};

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec removes the child's copies of all four ends at execve, while the duplicates on
  // its standard streams stay open. Without it the program would itself hold the reading end of
  // its stdout, and a broken stdout would not fail.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  return {linux_host::UniqueFd(fds[0]), linux_host::UniqueFd(fds[1])};
}

ProcessResult Run(const std::vector<std::string>& args, const std::filesystem::path& directory,
                  int timeoutMs, const std::vector<std::string>& environment,
                  bool brokenStdout);

}  // namespace

// Inherited entries come first, without those replaced, then the given ones in their order.
// Duplicates among the given entries are all kept.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> result;
  // Whole names are compared, so "A=1" replaces "A=2" but not "AB=2"; an entry without "=" counts
  // as a name.
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const bool replaced = std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
      return nameOf(e) == nameOf(entry);
    });
    if (!replaced) result.push_back(entry);
  }
  result.insert(result.end(), entries.begin(), entries.end());
  return result;
}

// With the variable set to 1, {"disktest-cli", "write", "x"} becomes {"disktest-cli", "write",
// "--queue-depth", "1", "x"}. An unset or empty variable leaves the arguments alone.
std::vector<std::string> WithTestQueueDepth(std::vector<std::string> args) {
  const char* depth = std::getenv(TestQueueDepthVariable);
  if (depth == nullptr || *depth == '\0') return args;
  constexpr std::array queued{"write", "verify", "check", "cycle", "random"};
  const auto isProgram = [](const std::string& arg) {
    const std::string name = std::filesystem::path(arg).filename();
    return name == "disktest-cli" || name == "disktest-cli-standin";
  };
  // The program is searched for rather than taken from the front, since a wrapper such as setpriv
  // may stand before it.
  const auto program = std::find_if(args.begin(), args.end(), isProgram);
  // The two end checks must come first, because the next one reads the argument after the program.
  if (program == args.end() || program + 1 == args.end() ||
      std::find(queued.begin(), queued.end(), *(program + 1)) == queued.end() ||
      std::find(args.begin(), args.end(), "--queue-depth") != args.end()) {
    return args;
  }
  args.insert(program + 2, {"--queue-depth", depth});
  return args;
}

ExecArrays::ExecArrays(const std::vector<std::string>& args,
                       const std::vector<std::string>& environment)
    : args_(WithTestQueueDepth(args)), entries_(EnvironmentWith(environment)) {
  // Pointers are taken only once both string lists are complete; adding or changing a string later
  // could leave them dangling. execve needs the null pointer that closes each array.
  for (std::string& arg : args_) argv_.push_back(arg.data());
  argv_.push_back(nullptr);
  for (std::string& entry : entries_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

ProcessResult RunProcess(const std::vector<std::string>& args,
                         const std::filesystem::path& directory, int timeoutMs,
                         const std::vector<std::string>& environment) {
  return Run(args, directory, timeoutMs, environment, false);
}

ProcessResult RunProcessWithBrokenStdout(const std::vector<std::string>& args,
                                         const std::filesystem::path& directory, int timeoutMs,
                                         const std::vector<std::string>& environment) {
  return Run(args, directory, timeoutMs, environment, true);
}

namespace {

ProcessResult Run(const std::vector<std::string>& args, const std::filesystem::path& directory,
                  int timeoutMs, const std::vector<std::string>& environment,
                  bool brokenStdout) {
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  const ExecArrays exec(args, environment);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Reading from /dev/null gives end-of-file at once, so a program that asks for input does not
    // wait.
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(out.write.Get(), STDOUT_FILENO);
    ::dup2(err.write.Get(), STDERR_FILENO);
    // Exit code 126 means the directory could not be entered, 127 that execve failed. _exit leaves
    // without running the exit handlers or flushing the stdio buffers copied from the test.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(exec.Argv()[0], exec.Argv(), exec.Envp());
    ::_exit(127);
  }
  // The parent must give up its writing ends, or the pipes would never report their end and the
  // loop below would not finish.
  out.write.Reset();
  err.write.Reset();
  if (brokenStdout) out.read.Reset();

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // poll skips a negative descriptor, which serves for a broken stdout here and for a finished
  // stream below.
  pollfd fds[2] = {{brokenStdout ? -1 : out.read.Get(), POLLIN, 0}, {err.read.Get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = brokenStdout ? 1 : 2;
  bool killed = false;
  // Both streams are drained together, so a program that fills one pipe cannot block while the
  // test waits on the other.
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The loop goes on after the kill, so what the program printed before it is still collected.
    if (left.count() <= 0 && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    // Once killed, the time left is zero or negative, and a negative time-out would make poll wait
    // without limit; hence the fixed second.
    if (::poll(fds, 2, killed ? 1000 : static_cast<int>(std::min<long>(left.count(), 1000))) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed and emptied pipe may report POLLHUP without POLLIN; the read then returns 0 and
      // retires the stream.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // A program killed at the time-out keeps -1 even if it managed to exit just before the signal.
  if (WIFEXITED(status) && !killed) result.exitCode = WEXITSTATUS(status);
  result.peakResidentKiB = usage.ru_maxrss;
  return result;
}

}  // namespace

}  // namespace disktest::testing
