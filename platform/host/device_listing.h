// The machine's block devices, drive letters and device names as the platform layer reads them
// on Linux (the kernel's sysfs tree and the drive-letter folder), read without opening any
// device. For the programs' own listing of targets (disktest-cli drives); core and workers reach
// devices only through their run's host (platform/host.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/machine_places.h"

namespace linux_host {

// Where device names are read.
struct DeviceFolders {
  std::filesystem::path sysBlock;      // the kernel's whole disks
  std::filesystem::path driveLetters;  // the drive-letter folder
};

// The folders places name, the machine's own where they name none: /sys/block, and
// $XDG_CONFIG_HOME/disktest/dosdevices, or ~/.config/disktest/dosdevices without it.
DeviceFolders DeviceFoldersOf(const platform::MachinePlaces& places = {});

struct BlockDevice {
  std::string name;                // kernel name: "sda", "sda1", "nvme0n1", "loop0"
  std::uint64_t bytes = 0;         // size in bytes
  std::uint32_t sectorSize = 512;  // logical sector size in bytes
  std::string number;              // "major:minor"
  bool partition = false;
  std::string disk;                // the whole disk's kernel name: its own for a disk
};

// Every block device under folders.sysBlock: the disks and their partitions, in natural name
// order.
// What a listing reads of each device: everything, or only its name, number and disk (the
// size and sector size left 0), which is all the checks before a device is opened need.
enum class DeviceDetail { Whole, NamesAndNumbers };
std::vector<BlockDevice> ListBlockDevices(const DeviceFolders& folders,
                                          DeviceDetail detail = DeviceDetail::Whole);

// The partitions of disk under folders.sysBlock, in natural name order, with their names and
// numbers only.
std::vector<BlockDevice> PartitionsOfDisk(const DeviceFolders& folders, const std::string& disk);

// The device whose sysfs folder is folder (a disk's, or a partition's inside its disk's) with its
// name and number, where its disk is one of folders.sysBlock; none otherwise.
std::optional<BlockDevice> BlockDeviceInFolder(const DeviceFolders& folders,
                                               const std::filesystem::path& folder);

// The whole disks that "\\.\PHYSICALDRIVEn" counts, n from 0: the disks in natural name order,
// leaving out loop, ram and zram devices and devices of size 0.
std::vector<BlockDevice> PhysicalDrives(const DeviceFolders& folders);

// The block device that linuxPath is (after links), or none when it is not one that
// ListBlockDevices knows.
std::optional<BlockDevice> BlockDeviceAt(const DeviceFolders& folders,
                                         const std::string& linuxPath);

struct DriveLetter {
  char letter = 'A';                    // upper case
  std::optional<std::string> mountDir;  // where the entry "x:" leads
  std::optional<std::string> device;    // where the entry "x::" leads
};

// The letters of folders.driveLetters that have an entry, A to Z. A link is given by its text,
// any other entry by its path.
std::vector<DriveLetter> ListDriveLetters(const DeviceFolders& folders);

// The Linux path for name, as the host opens it; none when name is a physical drive that
// this machine does not have. "\" in device names and drive-letter paths becomes "/".
std::optional<std::string> ToLinuxPath(const DeviceFolders& folders, const std::string& name);

}  // namespace linux_host
