/*
 * Builds the command line that runs a program under strace with chosen faults, and reads strace's
 * log to learn when an injected stop took hold. A test first asks StraceProblem, then starts the
 * words from UnderStrace, and passes the same log path to WaitForInjectedStop.
 */
#include "strace_injection.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "poll_until.h"
#include "process_runner.h"

namespace disktest::testing {

std::string StraceProblem() {
  const ProcessResult probe = RunProcess({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"});
  if (probe.exitCode == 0) return "";
  return "strace cannot trace here (not installed, or ptrace is not allowed): " + probe.err;
}

std::vector<std::string> UnderStrace(const Injection& injection,
                                     const std::vector<std::string>& program) {
  std::vector<std::string> args = {"/usr/bin/strace", "-f", "-o", injection.log.string()};
  for (const auto& path : injection.paths) {
    args.push_back("-P");
    args.push_back(path.string());
  }
  args.insert(args.end(), {"-e", "trace=" + injection.calls});
  // Each word of inject gets its own -e option: "a:when=1 b:when=2" gives two. Blank text gives
  // none, so the calls are just traced.
  std::istringstream injections(injection.inject);
  for (std::string inject; injections >> inject;) {
    args.insert(args.end(), {"-e", "inject=" + inject});
  }
  // LeakSanitizer cannot work under ptrace; in a sanitizer build the other tests look for leaks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Added after the caller's own options, which are kept: "x=1" becomes "x=1:detect_leaks=0",
  // while an unset or empty variable gives no leading colon.
  args.insert(args.end(), {"-E", "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                                     (asan != nullptr && *asan != '\0' ? ":" : "") +
                                     "detect_leaks=0"});
  args.insert(args.end(), program.begin(), program.end());
  return args;
}

pid_t WaitForInjectedStop(const std::filesystem::path& log, std::chrono::seconds timeout) {
  pid_t pid = -1;
  PollUntil(
      [&] {
        // Opened anew at each poll, so lines strace has added since are seen. A line "1234 ---
        // stopped by SIGSTOP ---" gives 1234.
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
          // strace -f puts the thread's id before each line it records.
          if (line.find("--- stopped by SIGSTOP ---") == std::string::npos) continue;
          std::istringstream fields(line);
          if (fields >> pid) return true;
        }
        return false;
      },
      static_cast<int>(std::chrono::milliseconds(timeout).count()), 5);
  return pid;
}

}  // namespace disktest::testing
