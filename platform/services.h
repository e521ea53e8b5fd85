// The seam behind the platform's file, space, device, tick and privilege services. The real
// Linux services are active unless a test installs others (usually a LinuxServices subclass that
// fails the Nth write, reports a chosen free space, returns a geometry or moves the tick).
#pragma once

#include "platform/win_types.h"

namespace win {

class Services {
 public:
  virtual ~Services() = default;

  virtual HANDLE CreateFile(const char* name, DWORD access, DWORD share, DWORD disposition,
                            DWORD flags) = 0;
  virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read) = 0;
  virtual BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written) = 0;
  virtual BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                                DWORD method) = 0;
  virtual BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) = 0;
  virtual BOOL CloseHandle(HANDLE object) = 0;
  virtual BOOL GetDiskFreeSpaceEx(const char* directory, ULARGE_INTEGER* freeToCaller,
                                  ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) = 0;
  virtual BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned) = 0;
  virtual DWORD GetTickCount() = 0;
  // Whether the process may restart the machine (CAP_SYS_BOOT in its effective set).
  virtual bool HoldsShutdownCapability() = 0;
};

// The services in force: the installed ones, else the real Linux ones.
Services& ActiveServices();

// Puts services in force for its own lifetime; for tests. Not to be nested across threads.
class ScopedServices {
 public:
  explicit ScopedServices(Services& services);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services* previous_;
};

}  // namespace win
