// The mapping from errno to the Windows error codes that GetLastError gives.
#pragma once

#include "platform/win_types.h"

namespace linux_host {

// The Windows code for an errno value.
win::DWORD ErrorFromErrno(int errnoValue);
// Sets the calling thread's code from errno value and returns FALSE, for failure paths.
win::BOOL FailWithErrno(int errnoValue);
// Sets the calling thread's code and returns FALSE.
win::BOOL FailWith(win::DWORD code);

}  // namespace linux_host
