// Where a host finds what every process of the machine shares: the folders of the instance
// posts, the kernel's list of disks, its mounts and swap, and the drive letters. Empty means the
// machine's own; a test names folders of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct MachinePlaces {
  std::vector<std::string> postsFolders{};    // empty: MachinePostsFolders()
  std::filesystem::path sysBlockRoot{};       // a sysfs block tree; empty: /sys/block
  std::filesystem::path driveLetterFolder{};  // empty: the user's (linux_host::DeviceFoldersOf)
  std::filesystem::path procRoot{};           // the kernel's mounts and swaps; empty: /proc
};

}  // namespace platform
