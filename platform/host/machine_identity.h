// What names this machine and its disks in results gathered from many machines: the host name,
// and a disk's serial as the kernel's sysfs tree tells it. Reads without opening any device.
#pragma once

#include <optional>
#include <string>

#include "platform/host/device_listing.h"

namespace linux_host {

// The machine's host name; "localhost" when the system has none.
std::string HostName();

// The serial of the whole disk behind the block device at linuxPath (a partition's is its
// disk's): the device's own "serial" attribute, else SCSI's unit serial page (vpd_pg80), else
// the "serial" of the nearest device above it (a USB stick's). None for what is no block device
// or has no serial (loop devices, most virtual disks).
std::optional<std::string> DiskSerialOf(const DeviceFolders& folders,
                                        const std::string& linuxPath);

// The same for the whole disk of that kernel name in a sysfs block tree.
std::optional<std::string> SerialOfDisk(const std::filesystem::path& sysBlock,
                                        const std::string& disk);

}  // namespace linux_host
