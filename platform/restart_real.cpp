// The machine's restart, for the two shipped programs only. Test programs link the stand-in;
// a test checks that no program but the shipped two carries this unit's mark.
#include <cstdlib>

#include "platform/linux/last_error.h"
#include "platform/linux/restart_commands.h"
#include "platform/named_semaphore.h"
#include "platform/restart.h"
#include "platform/services.h"

// The mark that the restart guard test looks for in every program it finds.
extern "C" [[gnu::used]] const char disktest_real_restart_unit[] = "disktest-real-restart-unit";

namespace win {

using linux_host::FailWith;

namespace {

// The folders where the init system's commands live when PATH is not set.
constexpr const char* defaultSearchPath = "/usr/sbin:/usr/bin:/sbin:/bin";

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD) {
  if (flags != EWX_REBOOT) return FailWith(ERROR_INVALID_PARAMETER);
  if (!ActiveServices().HoldsShutdownCapability()) return FailWith(ERROR_PRIVILEGE_NOT_HELD);
  // A graceful restart: the init system stops the services and flushes what was written first.
  const char* path = std::getenv("PATH");
  if (linux_host::StartRestartCommand(path != nullptr ? path : defaultSearchPath,
                                      linux_host::SystemdMarker)) {
    return TRUE;
  }
  return FailWith(ERROR_NOT_SUPPORTED);
}

const char* TestSemaphoreFolder() { return nullptr; }

}  // namespace win
