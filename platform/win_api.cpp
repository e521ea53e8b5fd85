// The Windows-style calls of the platform layer that are not the host's.
#include "platform/win_api.h"

#include <thread>

#include "platform/linux/last_error.h"

namespace win {

using linux_host::FailWith;

BOOL CreateThread(std::function<void()> start) {
  try {
    std::thread(std::move(start)).detach();
    return TRUE;
  } catch (const std::system_error&) {
    return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace win
