// The services of the platform layer that keep the names and meaning Windows gives them,
// implemented on Linux. Failures return FALSE and leave a code for GetLastError on the calling
// thread. Files, space, the tick and the restart permission are a run's host's (host.h).
#pragma once

#include <cstddef>
#include <functional>

#include "platform/message_box.h"
#include "platform/win_types.h"

namespace win {

// The machine's memory: physical (total and available) and physical plus swap; the virtual
// figures are left 0. Fails with ERROR_INVALID_PARAMETER unless dwLength is the struct's size.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// Starts start on a new detached thread. FALSE when no thread could be started.
BOOL CreateThread(std::function<void()> start);

DWORD GetLastError();
void SetLastError(DWORD code);
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really a char** that receives a text to be
// freed with LocalFree. Returns the text's length, 0 when there is no text for the code.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                     char* buffer, DWORD size, void* arguments);
void* LocalFree(void* memory);

// The command line: argv[0] in double quotes (any double quote in it left out), then the other
// arguments joined by blanks.
const char* GetCommandLineA();
void SetCommandLine(int argc, const char* const* argv);
// Copies the current directory with its terminating zero; returns its length, or the size
// needed (zero included) when the buffer is too small, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer);
// Whether name is there and is not a directory.
bool FileExists(const char* name);

}  // namespace win
