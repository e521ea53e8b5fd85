// The platform error code of the calling thread, and its mapping from errno.
#pragma once

#include "platform/win_types.h"

namespace win {

// The platform's code for an errno value.
DWORD ErrorFromErrno(int errnoValue);
// Sets the calling thread's code from errno value and returns FALSE, for failure paths.
BOOL FailWithErrno(int errnoValue);
// Sets the calling thread's code and returns FALSE.
BOOL FailWith(DWORD code);
// The layer's own text for a code, or null when it has none.
const char* ErrorText(DWORD code);

}  // namespace win
