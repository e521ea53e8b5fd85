// Whole disks as they come and go (a stick plugged in, a card put in its reader or taken out),
// with what the kernel's sysfs tree tells of each, read without opening any device. For
// disktest-cli station.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace linux_host {

// A whole disk as sysfs shows it; texts are empty where sysfs has none.
struct DiskFacts {
  std::string name;          // kernel name: "sdb", "mmcblk0", "loop3"
  std::string path;          // the node it is opened by: "/dev/sdb"
  std::uint64_t bytes = 0;   // 0: no medium (an empty card reader)
  bool removable = false;    // the kernel's removable flag
  std::string bus;           // "usb" or "mmc" where the disk hangs off one, else ""
  std::string vendor;
  std::string model;
  std::string serial;
  std::string backingFile;   // a loop device's image
  // The kernel's number of the medium in the disk, new at each attach or change of medium; 0
  // where the kernel keeps none.
  std::uint64_t sequence = 0;
};

// What changed: a disk that now holds a medium, or one that went away or lost its medium.
struct DiskChange {
  enum class Kind { Appeared, Gone };
  Kind kind = Kind::Appeared;
  DiskFacts disk;  // for Gone only the name and path are sure
};

class DiskArrivals {
 public:
  virtual ~DiskArrivals() = default;
  // The next change, waiting at most wait; none when none came in time or a signal broke the
  // wait. A disk may be told as appeared more than once (the kernel tells each change).
  virtual std::optional<DiskChange> Next(std::chrono::milliseconds wait) = 0;
};

// The facts of the whole disk name under sysBlock (/sys/block); none when sysfs has no such
// disk, or it is a partition.
std::optional<DiskFacts> DiskFactsOf(const std::filesystem::path& sysBlock,
                                     const std::string& name);

// The whole disks under sysBlock now, in natural name order.
std::vector<DiskFacts> PresentDisks(const std::filesystem::path& sysBlock);

// Watches the kernel's block device events: those udev sends once it has made the device's node
// where a udev daemon runs, else the kernel's own. The problem in words when watching cannot
// start.
std::variant<std::unique_ptr<DiskArrivals>, std::string> WatchDiskArrivals();

}  // namespace linux_host
