// The services of the platform layer that the core and the workers call, with the names and
// meaning Windows gives them, implemented on Linux. Failures return FALSE (or an invalid
// handle) and leave a code for GetLastError on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/cached_pages.h"
#include "platform/win_types.h"

namespace win {

// Opens or creates a file or device (see device_names.h for "\\.\" names and drive letters).
// GENERIC_READ|GENERIC_WRITE is read-write; CREATE_ALWAYS creates or truncates and never follows
// a symbolic link at the name; OPEN_EXISTING never creates. NO_BUFFERING is O_DIRECT,
// WRITE_THROUGH is O_DSYNC, RANDOM_ACCESS a random-access advice. A file without any write
// permission bit is read-only: opening it for writing fails with ERROR_ACCESS_DENIED, also for
// root. Sharing flags are accepted and mean nothing. Returns INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);

// Reads up to toRead bytes at the current position, looping over short counts. Meeting the end
// of the file is success with the bytes got; an error part-way is failure. *read gets the count.
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
// Writes toWrite bytes at the current position; anything short of all of them is failure.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD method);
// Size in bytes of a file, or of a block device.
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL CloseHandle(HANDLE object);
// Writes the file's data back to its medium (fdatasync; a device: its flush).
BOOL FlushFileBuffers(HANDLE file);
// Writes the file's data back and drops its pages from the system's cache, so that the next
// reads through the cache come from the medium; says whether any page was left.
CachedPages DropCachedPages(HANDLE file);

// Space of the file system holding directory (null: the current one; "X:\" a drive letter).
// Any output may be null.
BOOL GetDiskFreeSpaceExA(const char* directory, ULARGE_INTEGER* freeToCaller,
                         ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree);

// IOCTL_DISK_GET_DRIVE_GEOMETRY on a block device: its size and logical sector size as whole
// cylinders of 255 tracks of 63 sectors. Anything else fails with ERROR_INVALID_FUNCTION.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                     DWORD* returned, void* overlapped);

// Milliseconds since system start, wrapping at 2^32.
DWORD GetTickCount();

// Starts start on a new detached thread. FALSE when no thread could be started.
BOOL CreateThread(std::function<void()> start);

DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace win
