/*
 * Starts a child with a pipe on its standard input and another on its standard output, then trades
 * lines with it. Ask may be called repeatedly; Finish or Kill ends the exchange and reaps the
 * child, and the destructor kills a child that neither has reaped.
 */
#include "held_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "process_runner.h"

namespace disktest::testing {

HeldProcess::HeldProcess(const std::vector<std::string>& args) {
  int toChild[2];
  int fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  linux_host::UniqueFd childInput(toChild[0]);
  linux_host::UniqueFd childOutput(fromChild[1]);
  input_ = linux_host::UniqueFd(toChild[1]);
  output_ = linux_host::UniqueFd(fromChild[0]);
  // Built before the fork, so that the child has only dup2 and execve left to do.
  const ExecArrays exec(args, {});

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(childInput.Get(), STDIN_FILENO);
    ::dup2(childOutput.Get(), STDOUT_FILENO);
    ::execve(exec.Argv()[0], exec.Argv(), exec.Envp());
    ::_exit(127);
  }
  // A dead child must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

HeldProcess::~HeldProcess() {
  // The check matters: kill with pid -1 would signal every process this user may signal.
  if (pid_ > 0) Kill();
}

std::string HeldProcess::Ask(const std::string& line, int timeoutMs) {
  const std::string sent = line + "\n";
  if (::write(input_.Get(), sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) {
    return "";
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string answer = pending_.substr(0, end);
      // Output past the newline stays for the next call: after reading "a\nb\n", this call returns
      // "a" and the next one "b".
      pending_.erase(0, end + 1);
      return answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd fd{output_.Get(), POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(output_.Get(), buffer, sizeof buffer);
    if (got <= 0) return "";
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

int HeldProcess::Finish() {
  // Must come before the wait: a child reading until end of input would otherwise never end.
  input_.Reset();
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void HeldProcess::Kill() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace disktest::testing
