// Volume space, drive geometry, the tick and the shutdown capability.
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/disk_geometry.h"
#include "platform/linux/device_names.h"
#include "platform/linux/file_object.h"
#include "platform/linux/last_error.h"
#include "platform/linux/linux_services.h"

namespace linux_host {

// The Windows-style calls these implement, with their types and codes.
using namespace win;

namespace {

constexpr int capSysBoot = 22;

}  // namespace

BOOL LinuxServices::GetDiskFreeSpaceEx(const char* directory, ULARGE_INTEGER* freeToCaller,
                                       ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) {
  const std::optional<std::string> path =
      directory == nullptr ? std::string(".") : ToLinuxPath(directory);
  if (!path) return FailWith(ERROR_PATH_NOT_FOUND);
  struct statvfs info {};
  if (::statvfs(path->c_str(), &info) != 0) return FailWithErrno(errno);
  const std::uint64_t unit = info.f_frsize;
  if (freeToCaller != nullptr) freeToCaller->QuadPart = info.f_bavail * unit;
  if (total != nullptr) total->QuadPart = info.f_blocks * unit;
  if (totalFree != nullptr) totalFree->QuadPart = info.f_bfree * unit;
  return TRUE;
}

BOOL LinuxServices::DeviceIoControl(HANDLE device, DWORD code, void*, DWORD, void* out,
                                    DWORD outSize, DWORD* returned) {
  if (returned != nullptr) *returned = 0;
  const auto object = LookupHandleAs<FileObject>(device);
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  if (code != IOCTL_DISK_GET_DRIVE_GEOMETRY || !object->IsBlockDevice()) {
    return FailWith(ERROR_INVALID_FUNCTION);
  }
  if (out == nullptr || outSize < sizeof(DISK_GEOMETRY)) {
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::uint64_t bytes = 0;
  int sectorSize = 0;
  if (::ioctl(object->Fd(), BLKGETSIZE64, &bytes) != 0 ||
      ::ioctl(object->Fd(), BLKSSZGET, &sectorSize) != 0) {
    return FailWithErrno(errno);
  }
  if (sectorSize <= 0) return FailWith(ERROR_INVALID_FUNCTION);
  const DISK_GEOMETRY geometry = GeometryForSize(bytes, static_cast<DWORD>(sectorSize));
  std::memcpy(out, &geometry, sizeof geometry);
  if (returned != nullptr) *returned = sizeof geometry;
  return TRUE;
}

DWORD LinuxServices::GetTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const std::uint64_t ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<DWORD>(ms);  // wraps at 2^32, as Windows's count does
}

bool LinuxServices::HoldsShutdownCapability() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("CapEff:")) {
      const std::uint64_t effective = std::stoull(line.substr(7), nullptr, 16);
      return (effective >> capSysBoot) & 1;
    }
  }
  return false;
}

}  // namespace linux_host
