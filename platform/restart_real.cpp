// The machine's restart, for the two shipped programs only. Test programs link the stand-in;
// a test checks that no program but the shipped two carries this unit's mark.
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/last_error.h"
#include "platform/named_semaphore.h"
#include "platform/restart.h"
#include "platform/services.h"

extern char** environ;

// The mark that the restart guard test looks for in every program it finds.
extern "C" [[gnu::used]] const char disktest_real_restart_unit[] = "disktest-real-restart-unit";

namespace win {

using linux_host::FailWith;

namespace {

// Starts command without a shell and without waiting for it; false when it could not start.
bool Start(const char* const* command) {
  pid_t pid = 0;
  return ::posix_spawnp(&pid, command[0], nullptr, nullptr, const_cast<char* const*>(command),
                        environ) == 0;
}

// Whether systemd runs the machine (the test that sd_booted makes).
bool SystemdRuns() { return ::access("/run/systemd/system", F_OK) == 0; }

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD) {
  if (flags != EWX_REBOOT) return FailWith(ERROR_INVALID_PARAMETER);
  if (!ActiveServices().HoldsShutdownCapability()) return FailWith(ERROR_PRIVILEGE_NOT_HELD);
  // A graceful restart: the init system stops the services and flushes what was written first.
  static constexpr const char* systemctl[] = {"systemctl", "reboot", nullptr};
  static constexpr const char* shutdown[] = {"shutdown", "-r", "now", nullptr};
  if (SystemdRuns() && Start(systemctl)) return TRUE;
  if (Start(shutdown)) return TRUE;
  return FailWith(ERROR_NOT_SUPPORTED);
}

const char* TestSemaphoreFolder() { return nullptr; }

}  // namespace win
