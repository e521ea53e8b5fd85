/*
 * Runs a command to its end for its exit code, and finds the path of the running program.
 */
#include "platform/host/program_run.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace linux_host {

int RunProgram(const std::vector<std::string>& command) {
  if (command.empty()) return -1;
  std::vector<char*> argv;
  // The pointers borrow the words of command, which must stay unchanged until the spawn.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait, which is then repeated.
    if (errno != EINTR) return -1;
  }
  // A program ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string OwnProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace linux_host
