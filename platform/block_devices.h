// The machine's block devices and drive letters as the kernel's sysfs tree and the drive-letter
// folder tell them, read without opening any device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win {

struct BlockDevice {
  std::string name;                // kernel name: "sda", "sda1", "nvme0n1", "loop0"
  std::uint64_t bytes = 0;         // size in bytes
  std::uint32_t sectorSize = 512;  // logical sector size in bytes
  std::string number;              // "major:minor"
  bool partition = false;
};

// Every block device under SysBlockRoot(): the disks and their partitions, in natural name order.
std::vector<BlockDevice> ListBlockDevices();

// The whole disks that "\\.\PHYSICALDRIVEn" counts, n from 0: the disks in natural name order,
// leaving out loop, ram and zram devices and devices of size 0.
std::vector<BlockDevice> PhysicalDrives();

// The block device that linuxPath is (after links), or none when it is not one that
// ListBlockDevices knows.
std::optional<BlockDevice> BlockDeviceAt(const std::string& linuxPath);

struct DriveLetter {
  char letter = 'A';                    // upper case
  std::optional<std::string> mountDir;  // where the entry "x:" leads
  std::optional<std::string> device;    // where the entry "x::" leads
};

// The letters of DriveLetterFolder() that have an entry, A to Z. A link is given by its text,
// any other entry by its path.
std::vector<DriveLetter> ListDriveLetters();

}  // namespace win
