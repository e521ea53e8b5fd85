// The Windows-style calls of the platform layer, handed to the services in force.
#include "platform/win_api.h"

#include "platform/linux/last_error.h"
#include "platform/services.h"

namespace win {

HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void*, DWORD disposition,
                   DWORD flags, HANDLE) {
  return ActiveServices().CreateFile(name, access, share, disposition, flags);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void*) {
  return ActiveServices().ReadFile(file, buffer, toRead, read);
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void*) {
  return ActiveServices().WriteFile(file, buffer, toWrite, written);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD method) {
  return ActiveServices().SetFilePointerEx(file, distance, newPosition, method);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  return ActiveServices().GetFileSizeEx(file, size);
}

BOOL CloseHandle(HANDLE object) { return ActiveServices().CloseHandle(object); }

BOOL FlushFileBuffers(HANDLE file) { return ActiveServices().FlushFileBuffers(file); }

CachedPages DropCachedPages(HANDLE file) { return ActiveServices().DropCachedPages(file); }

BOOL GetDiskFreeSpaceExA(const char* directory, ULARGE_INTEGER* freeToCaller,
                         ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) {
  return ActiveServices().GetDiskFreeSpaceEx(directory, freeToCaller, total, totalFree);
}

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                     DWORD* returned, void*) {
  return ActiveServices().DeviceIoControl(device, code, in, inSize, out, outSize, returned);
}

DWORD GetTickCount() { return ActiveServices().GetTickCount(); }

}  // namespace win
