// The real services on Linux. Every member may be overridden by a test's subclass.
#pragma once

#include "platform/services.h"

namespace win {

// Implements the Services interface with Windows-style file, device and clock calls, plus the
// capability query that AdjustTokenPrivileges makes through ActiveServices(). The class declares
// no data members, so what ties one file call to the next is the HANDLE the caller passes. Each
// member stays virtual, so a subclass can replace one and inherit the rest.
class LinuxServices : public Services {
 public:
  HANDLE CreateFile(const char* name, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags) override;
  BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read) override;
  BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written) override;
  BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                        DWORD method) override;
  BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) override;
  BOOL CloseHandle(HANDLE object) override;
  BOOL GetDiskFreeSpaceEx(const char* directory, ULARGE_INTEGER* freeToCaller,
                          ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) override;
  BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override;
  DWORD GetTickCount() override;
  // The answer decides whether enabling the shutdown privilege ends in ERROR_SUCCESS or
  // ERROR_NOT_ALL_ASSIGNED.
  bool HoldsShutdownCapability() override;
};

}  // namespace win
