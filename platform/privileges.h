// The process token and its privileges. The one privilege the layer knows is the shutdown
// privilege, held when the process has CAP_SYS_BOOT in its effective set.
#pragma once

#include "platform/win_types.h"

namespace win {

// The pseudo handle that stands for the calling process; it need not be closed.
HANDLE GetCurrentProcess();

// Opens the token of process (only the current one) with desiredAccess; close it with
// CloseHandle. ERROR_INVALID_HANDLE for any other process.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);

// The identifier of the privilege called name on the local system (systemName null or empty).
// ERROR_NO_SUCH_PRIVILEGE for a name the layer does not know.
BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid);

// Enables (or disables) the privileges of newState in token, which needs
// TOKEN_ADJUST_PRIVILEGES. Succeeds whenever its arguments are sound, and then leaves
// ERROR_SUCCESS, or ERROR_NOT_ALL_ASSIGNED when the process does not hold one of them. Asking
// for the previous state or disabling all privileges is not supported.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, const TOKEN_PRIVILEGES* newState,
                           DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                           DWORD* returnLength);

}  // namespace win
