#include "platform/linux/device_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <optional>

#include "platform/linux/fd_file.h"

namespace linux_host {

using platform::DeviceRefusal;
using platform::DeviceRefusalKind;

namespace {

std::string NumberOf(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

DeviceRefusal Refused(DeviceRefusalKind kind, const std::string& device) {
  return {kind, device, {}, {}, {}};
}

DeviceRefusal Failed(const std::string& device, platform::SystemError error) {
  return {DeviceRefusalKind::OpenFailed, device, {}, {}, error};
}

int OpenFlags(const platform::DeviceOpening& opening) {
  // O_EXCL on a block device claims it: the open fails while anything else has it claimed
  // (a mount, swap, RAID, device mapper, another exclusive opener), and nothing can claim it
  // while this open lasts.
  int flags = (opening.forWriting ? O_RDWR : O_RDONLY) | O_EXCL | O_CLOEXEC;
  if (opening.options.unbuffered) flags |= O_DIRECT;
  if (opening.options.writeThrough) flags |= O_DSYNC;
  return flags;
}

}  // namespace

platform::Result<platform::File, DeviceRefusal> OpenDeviceNamed(
    const DeviceFolders& devices, const UsePlaces& places, const std::string& name,
    const platform::DeviceOpening& opening) {
  if (name.empty()) return Failed(name, {platform::ErrorKind::PathNotFound});
  const std::optional<std::string> path = ToLinuxPath(devices, name);
  if (!path) return Failed(name, {platform::ErrorKind::FileNotFound});
  struct stat named {};
  if (::stat(path->c_str(), &named) != 0) return Failed(*path, platform::ErrorOfErrno(errno));
  if (!S_ISBLK(named.st_mode)) return Refused(DeviceRefusalKind::NotABlockDevice, *path);
  if (auto use = UseOf(places, *path, NumberOf(named.st_rdev), opening)) return *std::move(use);
  UniqueFd fd(::open(path->c_str(), OpenFlags(opening)));
  if (!fd.Valid()) {
    if (errno == EBUSY) return Refused(DeviceRefusalKind::OpenElsewhere, *path);
    return Failed(*path, platform::ErrorOfErrno(errno));
  }
  // The name may have been moved to another file between the look and the open.
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0) return Failed(*path, platform::ErrorOfErrno(errno));
  if (!S_ISBLK(opened.st_mode) || opened.st_rdev != named.st_rdev) {
    return Refused(DeviceRefusalKind::NotABlockDevice, *path);
  }
  if (opening.options.randomAccess) ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_RANDOM);
  return platform::File(std::make_unique<FdFile>(std::move(fd), opened.st_mode));
}

}  // namespace linux_host
