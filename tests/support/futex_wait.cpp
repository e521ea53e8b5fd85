/*
 * Finds out from the kernel's /proc entry for a thread which system call it is blocked in, polling
 * until that is a futex call.
 */
#include "futex_wait.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "poll_until.h"

namespace disktest::testing {

pid_t ThisThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool WaitUntilInFutexWait(const std::atomic<pid_t>& thread, int timeoutMs) {
  return PollUntil(
      [&] {
        const pid_t id = thread.load();
        if (id == 0) return false;
        std::ifstream call("/proc/self/task/" + std::to_string(id) + "/syscall");
        long number = -1;
        // A running thread's entry holds the word "running", so the extraction fails.
        return call >> number && number == SYS_futex;
      },
      timeoutMs);
}

}  // namespace disktest::testing
