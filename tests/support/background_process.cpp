/*
 * Forks a child that executes the program, then watches it through waitpid and its /proc entries.
 * The methods share pid_, which is positive from the fork until the child is reaped and -1
 * afterwards. Whichever call reaps the child sets it to -1, which turns later signals and waits
 * into no-ops and keeps them off a process that got the same number.
 */
#include "background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "file_contents.h"
#include "poll_until.h"
#include "process_runner.h"

namespace disktest::testing {

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& args,
                                     const std::filesystem::path& directory,
                                     const std::filesystem::path& log,
                                     const std::vector<std::string>& environment)
    : log_(log) {
  // Built before the fork: if the test has other threads, the child may make only
  // async-signal-safe calls until execve, and allocating memory is not one.
  const ExecArrays exec(args, environment);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    // Opened before the chdir, so a relative log path counts from the test's directory, while a
    // relative args[0] counts from the new one.
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    // _exit skips the exit handlers and stdio buffers copied from the test. 126 tells of a failed
    // chdir, 127 of a failed execve.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(exec.Argv()[0], exec.Argv(), exec.Envp());
    ::_exit(127);
  }
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) Signal(SIGKILL);
}

void BackgroundProcess::Signal(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  // SIGKILL cannot be caught or ignored, so waiting without a time limit is fine here; after
  // another signal the child may live on.
  if (signal == SIGKILL) {
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

int BackgroundProcess::WaitForExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  int status = 0;
  if (!PollUntil([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; }, timeoutMs, 5)) {
    Signal(SIGKILL);
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BackgroundProcess::Log() const {
  return FileContents(log_);
}

bool BackgroundProcess::HasOpen(const std::filesystem::path& file) const {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid_) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    // The kernel's links hold absolute, resolved paths, so file must be given in that form to
    // match.
    if (std::filesystem::read_symlink(fd.path(), error) == file) return true;
  }
  return false;
}

bool BackgroundProcess::Running() {
  if (pid_ <= 0) return false;
  // The exit status is dropped here: once this has returned false, WaitForExit can only return -1.
  if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

std::uint64_t BackgroundProcess::IoCounter(const std::string& name) const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    // Extraction splits at blanks, so the key of "read_bytes: 4096" still carries its colon.
    if (key == name + ":") return value;
  }
  return 0;
}

bool BackgroundProcess::IsStopped() const {
  const std::string stat = FileContents("/proc/" + std::to_string(pid_) + "/stat");
  // "pid (name) state ...": the name may hold blanks and parentheses, the state follows the last.
  const auto nameEnd = stat.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'T';
}

}  // namespace disktest::testing
