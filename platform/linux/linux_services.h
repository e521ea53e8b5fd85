// The real services on Linux. Every member may be overridden by a test's subclass.
#pragma once

#include "platform/services.h"

namespace linux_host {

// CreateFile registers a file object under a handle; reads, writes, seeks and size queries look it
// up there and fail with ERROR_INVALID_HANDLE if it is not found.
class LinuxServices : public win::Services {
 public:
  // share is ignored, and dispositions other than CREATE_ALWAYS and OPEN_EXISTING are refused.
  win::HANDLE CreateFile(const char* name, win::DWORD access, win::DWORD share,
                         win::DWORD disposition, win::DWORD flags) override;
  // Reaching the end is success: asking for 4096 bytes with 1000 left gives TRUE and 1000 in read.
  win::BOOL ReadFile(win::HANDLE file, void* buffer, win::DWORD toRead, win::DWORD* read) override;
  // Unlike a read, a short write fails, with ERROR_DISK_FULL if no errno explains it; written
  // still holds the bytes moved.
  win::BOOL WriteFile(win::HANDLE file, const void* buffer, win::DWORD toWrite,
                      win::DWORD* written) override;
  win::BOOL SetFilePointerEx(win::HANDLE file, win::LARGE_INTEGER distance,
                             win::LARGE_INTEGER* newPosition, win::DWORD method) override;
  win::BOOL GetFileSizeEx(win::HANDLE file, win::LARGE_INTEGER* size) override;
  win::BOOL CloseHandle(win::HANDLE object) override;
  win::BOOL FlushFileBuffers(win::HANDLE file) override;
  win::CachedPages DropCachedPages(win::HANDLE file) override;
  win::BOOL GetDiskFreeSpaceEx(const char* directory, win::ULARGE_INTEGER* freeToCaller,
                               win::ULARGE_INTEGER* total, win::ULARGE_INTEGER* totalFree) override;
  win::BOOL DeviceIoControl(win::HANDLE device, win::DWORD code, void* in, win::DWORD inSize,
                            void* out, win::DWORD outSize, win::DWORD* returned) override;
  win::DWORD GetTickCount() override;
  bool HoldsShutdownCapability() override;
};

}  // namespace linux_host
