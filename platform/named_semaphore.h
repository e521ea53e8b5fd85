// Named counting semaphores shared by the processes of one user. A semaphore lives as long as
// any handle to it is open anywhere; once the last handle is closed (or its process died) it
// starts afresh from the next creator's initial count. Handles are closed with CloseHandle.
#pragma once

#include <string>

#include "win_types.h"

namespace win {

// Opens the semaphore called name, or creates it with initialCount and maximumCount when no
// handle to it is open anywhere. Returns its handle, with GetLastError ERROR_ALREADY_EXISTS when
// it was open elsewhere (its count and maximum then stay as they are) and ERROR_SUCCESS when it
// was created. Returns 0 on failure: ERROR_INVALID_PARAMETER for counts outside
// 0 <= initialCount <= maximumCount, 0 < maximumCount, or for a missing name. security is ignored.
HANDLE CreateSemaphoreA(void* security, LONG initialCount, LONG maximumCount, const char* name);

// Adds releaseCount to the count. Refused with ERROR_TOO_MANY_POSTS when that would pass the
// maximum, leaving the count alone. *previousCount (if given) gets the count before the addition.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Takes one from the count of a semaphore: WAIT_OBJECT_0 once taken, WAIT_TIMEOUT when the
// count stayed 0 for milliseconds (0: do not wait; INFINITE: wait for ever), WAIT_FAILED with
// ERROR_INVALID_HANDLE for anything but a semaphore.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// The folder that holds the semaphores' small lock files, owned by the user and mode 0600:
// the runtime directory $XDG_RUNTIME_DIR, else /dev/shm. A nonempty folder set here is used
// instead, so tests keep their semaphores apart from running programs. Empty restores it.
void SetSemaphoreFolder(const std::string& folder);
std::string SemaphoreFolder();

}  // namespace win
