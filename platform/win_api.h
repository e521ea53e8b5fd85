// The services of the platform layer that keep the names and meaning Windows gives them,
// implemented on Linux. Failures return FALSE and leave a code for GetLastError on the calling
// thread. Files, space, the tick and the restart permission are a run's host's (host.h).
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace win {


DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace win
