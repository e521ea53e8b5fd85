// Named counting semaphores shared by every process of the machine, whatever its user, session or
// runtime directory. The count is the number of live posts, capped at the maximum: each post is a
// lock that the kernel drops when its handle closes or its process dies, so a crashed holder
// stops counting at once. Handles are closed with CloseHandle.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

namespace win {

// Opens the semaphore called name with maximumCount as this handle's maximum. When no post is
// live anywhere it is created: the handle posts initialCount and GetLastError gives
// ERROR_SUCCESS; otherwise ERROR_ALREADY_EXISTS and the count stays as it is. Returns 0 on
// failure: ERROR_INVALID_PARAMETER for counts outside 0 <= initialCount <= maximumCount,
// 0 < maximumCount, or for a missing name; the folder's or a file's error otherwise.
// security is ignored.
HANDLE CreateSemaphoreA(void* security, LONG initialCount, LONG maximumCount, const char* name);

// Posts releaseCount on this handle; *previousCount (if given) gets the count before, capped at
// the maximum. Refused with ERROR_TOO_MANY_POSTS when that would pass the maximum: the count
// shown stays at the maximum, but the posts are held all the same until they are taken back or
// the handle closes, so that the count equals the live holders again once others go.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Takes back one post of this handle: WAIT_OBJECT_0 once taken, WAIT_TIMEOUT when it held none
// for milliseconds (0: do not wait; INFINITE: wait for ever), WAIT_FAILED with
// ERROR_INVALID_HANDLE for anything but a semaphore.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// The folders of the semaphores' files, opened without following links: one set here (tests),
// else one that a test build of the programs names (TestSemaphoreFolder), else the machine's
// /dev/shm and /run/lock, those of the two that root owns and that are sticky. Every handle
// reads all of them and posts in the first that takes the post, so an instance whose first
// folder was filled up is still counted. A folder that others may write to must be sticky, so
// that nobody removes another user's post. Empty restores the default.
void SetSemaphoreFolder(const std::string& folder);
std::vector<std::string> SemaphoreFolders();
// The first of them.
std::string SemaphoreFolder();

// The folder that a test build names for its semaphores, or null: the shipped programs' unit
// gives null, the test builds' stand-in the environment variable TestSemaphoreFolderVariable.
// Provided by the restart units, so no shipped program can be pointed elsewhere.
const char* TestSemaphoreFolder();

inline constexpr const char* TestSemaphoreFolderVariable = "DISKTEST_TEST_SEMAPHORE_FOLDER";

}  // namespace win
