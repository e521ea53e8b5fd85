// The machine's restart, for the two shipped programs only. Test programs link the stand-in;
// a test checks that no program but the shipped two carries this unit's mark.
#include <cstdlib>

#include "platform/instance_posts.h"
#include "platform/machine_restart.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/restart_commands.h"

// The mark that the restart guard test looks for in every program it finds.
extern "C" [[gnu::used]] const char disktest_real_restart_unit[] = "disktest-real-restart-unit";

namespace platform {
namespace {

// The folders where the init system's commands live when PATH is not set.
constexpr const char* defaultSearchPath = "/usr/sbin:/usr/bin:/sbin:/bin";

}  // namespace

std::optional<RestartError> RequestRestart() {
  if (!linux_host::HoldsShutdownCapability()) return RestartError{RestartError::Kind::NotPermitted};
  // A graceful restart: the init system stops the services and flushes what was written first.
  const char* path = std::getenv("PATH");
  if (linux_host::StartRestartCommand(path != nullptr ? path : defaultSearchPath,
                                      linux_host::SystemdMarker)) {
    return std::nullopt;
  }
  return RestartError{RestartError::Kind::NoCommand};
}

const char* TestPostsFolder() { return nullptr; }

}  // namespace platform
