/*
 * Overrides chosen system calls of the real Linux services: each either fails as planned, gives a
 * value the test set, or goes on to LinuxServices. Reads and writes are numbered over all handles
 * together, and a failed call uses up its number like any other. Planned failures go through
 * FailWith with a Windows error code, so the caller meets them as it would a failed call.
 */
#include "fake_services.h"

#include <cstring>

#include "platform/linux/last_error.h"

namespace disktest::testing {

FakeServices::FakeServices() : installed_(*this) {}
FakeServices::~FakeServices() = default;

std::vector<FakeServices::ReadCall> FakeServices::Reads() const {
  std::lock_guard lock(mutex_);
  return readCalls_;
}

win::BOOL FakeServices::ReadFile(win::HANDLE file, void* buffer, win::DWORD toRead,
                                 win::DWORD* read) {
  win::LARGE_INTEGER position;
  // A move of 0 from the current position asks where the file stands without shifting it. Calling
  // the base class directly keeps this query out of the Seeks() count.
  LinuxServices::SetFilePointerEx(file, {0}, &position, win::FILE_CURRENT);
  {
    std::lock_guard lock(mutex_);
    readCalls_.push_back({position.QuadPart, toRead});
  }
  // Counted from 1: failReadNumber 2 fails the second read alone, failReadsFrom 2 the second and
  // every later one.
  const int number = ++reads_;
  const int failFrom = failReadsFrom.load();
  if (number == failReadNumber.load() || (failFrom != 0 && number >= failFrom)) {
    if (read != nullptr) *read = 0;
    return linux_host::FailWith(failCode);
  }
  return LinuxServices::ReadFile(file, buffer, toRead, read);
}

win::BOOL FakeServices::WriteFile(win::HANDLE file, const void* buffer, win::DWORD toWrite,
                                  win::DWORD* written) {
  // The count goes up even when nothing is to fail; since it starts at 1, a failWriteNumber of 0
  // matches no write.
  if (++writes_ == failWriteNumber.load()) {
    if (written != nullptr) *written = 0;
    return linux_host::FailWith(failCode);
  }
  return LinuxServices::WriteFile(file, buffer, toWrite, written);
}

win::BOOL FakeServices::GetDiskFreeSpaceEx(const char* directory,
                                           win::ULARGE_INTEGER* freeToCaller,
                                           win::ULARGE_INTEGER* total,
                                           win::ULARGE_INTEGER* totalFree) {
  if (failFreeSpace) return linux_host::FailWith(win::ERROR_PATH_NOT_FOUND);
  if (!LinuxServices::GetDiskFreeSpaceEx(directory, freeToCaller, total, totalFree)) {
    return win::FALSE;
  }
  // Output pointers may be null, so a set value is stored only where the caller asked for it.
  if (freeBytes && freeToCaller != nullptr) freeToCaller->QuadPart = *freeBytes;
  if (totalBytes && total != nullptr) total->QuadPart = *totalBytes;
  return win::TRUE;
}

win::BOOL FakeServices::DeviceIoControl(win::HANDLE device, win::DWORD code, void* in,
                                        win::DWORD inSize, void* out, win::DWORD outSize,
                                        win::DWORD* returned) {
  // Comes before the geometry check, so failGeometry wins when both are set, and it applies to
  // every control code.
  if (failGeometry) return linux_host::FailWith(win::ERROR_INVALID_FUNCTION);
  // A buffer too small for the geometry falls through to the real call instead of being overrun by
  // the copy.
  if (geometry && code == win::IOCTL_DISK_GET_DRIVE_GEOMETRY && outSize >= sizeof *geometry) {
    std::memcpy(out, &*geometry, sizeof *geometry);
    if (returned != nullptr) *returned = sizeof *geometry;
    return win::TRUE;
  }
  return LinuxServices::DeviceIoControl(device, code, in, inSize, out, outSize, returned);
}

win::BOOL FakeServices::SetFilePointerEx(win::HANDLE file, win::LARGE_INTEGER distance,
                                         win::LARGE_INTEGER* newPosition, win::DWORD method) {
  // Counts the attempt before the real call, so a seek that fails is counted as well.
  ++seeks_;
  return LinuxServices::SetFilePointerEx(file, distance, newPosition, method);
}

win::BOOL FakeServices::GetFileSizeEx(win::HANDLE file, win::LARGE_INTEGER* size) {
  if (failFileSize) return linux_host::FailWith(win::ERROR_INVALID_FUNCTION);
  return LinuxServices::GetFileSizeEx(file, size);
}

win::DWORD FakeServices::GetTickCount() {
  return tick ? tick() : LinuxServices::GetTickCount();
}

}  // namespace disktest::testing
