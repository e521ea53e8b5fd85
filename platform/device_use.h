// Whole devices opened for a test: what may hold a device, why one is refused, and how it is
// opened. Before anything writes to a device the platform layer names what holds it, in the
// tool's own words, and opens it only when nothing does.
#pragma once

#include <string>

#include "platform/open_options.h"
#include "platform/system_error.h"

namespace platform {

// How a test opens a device.
struct DeviceOpening {
  OpenOptions options;
  bool forWriting = false;       // read and write; else read only
  bool wholeDeviceOnly = false;  // a partition is refused (DeviceRefusalKind::Partition)
};

enum class DeviceRefusalKind {
  NotABlockDevice,  // a file, a folder or anything else that is no block device
  Partition,        // a partition where a whole device is needed
  RootFileSystem,   // the root file system lives on the device (only when writing)
  Mounted,          // it or one of its partitions is mounted
  Swap,             // it or one of its partitions is swap space
  PartOfDevice,     // RAID, device mapper or another device is built on it or a partition
  OpenElsewhere,    // another program holds it open exclusively (or the kernel does)
  OpenFailed,       // it could not be opened at all: error says why
};

// Why a device was not opened: nothing was opened for writing, nothing written.
struct DeviceRefusal {
  DeviceRefusalKind kind = DeviceRefusalKind::OpenFailed;
  std::string device;  // the device as the test names it: "/dev/loop3"
  std::string holder;  // what holds it: the mounted or swap device ("/dev/loop3p1"), the device
                       // built on it ("device mapper dm-0 (vg-data)"), a partition's whole
                       // device, the root file system's device
  std::string part;    // the device or partition held (PartOfDevice); the mount point (Mounted)
  SystemError error;   // OpenFailed: the open's error
  bool operator==(const DeviceRefusal&) const = default;
};

// One line that names the device and what holds it, without a line break:
// "/dev/loop3 is in use: /dev/loop3p1 is mounted on /mnt/x".
std::string RefusalText(const DeviceRefusal& refusal);

}  // namespace platform
