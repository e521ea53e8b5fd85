// The restart of the machine. Two units provide RequestRestart: the real one, linked only by the
// two shipped programs, and a stand-in that records the request, linked by every test program.
#pragma once

#include <optional>

namespace platform {

// Why a restart was not requested.
struct RestartError {
  enum class Kind {
    NotPermitted,  // the process may not restart the machine
    NoCommand,     // no command of the init system could be started
  };
  Kind kind = Kind::NotPermitted;
};

// The real unit asks the init system for a graceful restart (systemctl reboot, else shutdown -r
// now), without a shell and without waiting for it, and refuses with NotPermitted when the
// process may not restart the machine.
std::optional<RestartError> RequestRestart();

}  // namespace platform
