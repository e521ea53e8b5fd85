// A program running as a process of its own beside the test, its output going to a log file,
// until the test waits for its end or kills it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace disktest::testing {

class BackgroundProcess {
 public:
  // Starts args[0] with args in directory (the current one when empty), no standard input,
  // stdout and stderr into log; environment entries as RunProcess takes them. Throws
  // std::runtime_error when it cannot fork.
  BackgroundProcess(const std::vector<std::string>& args, const std::filesystem::path& directory,
                    const std::filesystem::path& log,
                    const std::vector<std::string>& environment = {});
  // Kills it if it still runs.
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Sends signal (SIGKILL: and waits until it is gone).
  void Signal(int signal);
  // Waits for its end: its exit status, or -1 when it ended by a signal or was still running
  // after timeoutMs (it is then killed).
  int WaitForExit(int timeoutMs = 120000);
  // What it wrote so far.
  std::string Log() const;
  // Whether it has file open now.
  bool HasOpen(const std::filesystem::path& file) const;
  // Whether it is stopped (SIGSTOP takes effect only once a system call under way returns).
  bool IsStopped() const;
  // Whether it has not ended yet; an ended process is reaped.
  bool Running();
  // One counter of /proc/PID/io, such as read_bytes (what it read from storage); 0 when the
  // kernel keeps none.
  std::uint64_t IoCounter(const std::string& name) const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path log_;
};

}  // namespace disktest::testing
