/*
 * Lists disks and partitions from a sysfs tree, and drive letters from a folder of entries. Each
 * device is a folder there whose small text files give its size and number, and a file that can't
 * be read turns into an empty or fallback value, not an error. Listings are sorted by NaturalLess
 * on the name, and PhysicalDrives keeps that order, so a drive's position in it can serve as its
 * number. Lookups that need only names and numbers leave the sizes and sector sizes at 0.
 */
#include "platform/host/device_listing.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "platform/linux/device_names.h"
#include "platform/linux/natural_order.h"

namespace linux_host {
namespace {

namespace fs = std::filesystem;

// sysfs gives sizes in 512-byte units whatever the device's sector size.
constexpr std::uint64_t sysfsSectorBytes = 512;
// Matched against the start of the name, so "loop" covers loop0 and loop12.
constexpr std::string_view notPhysicalDrives[] = {"loop", "ram", "zram"};

// A missing file and an empty first line both give an empty string.
std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The whole line must be a number that fits: "4096" gives 4096, while "4096 B", "-1", an empty
// line or a number beyond 64 bits gives the fallback.
std::uint64_t ReadNumber(const fs::path& file, std::uint64_t fallback) {
  const std::string text = ReadFirstLine(file);
  const char* end = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && stop == end ? value : fallback;
}

// The sector size is passed in because it is read once, from the disk's queue folder, and then
// used for the disk's partitions too.
BlockDevice ReadDevice(const fs::path& folder, std::uint32_t sectorSize, bool partition,
                       const std::string& disk, DeviceDetail detail) {
  BlockDevice device;
  device.name = folder.filename().string();
  // A size of 2048 becomes 2048 * 512 = 1048576 bytes. Without full detail the size stays 0, and
  // IsPhysicalDrive would turn down every such device.
  const std::uint64_t sectors =
      detail == DeviceDetail::Whole ? ReadNumber(folder / "size", 0) : 0;
  // A size beyond 64 bits of bytes is no real device; it counts as unknown.
  device.bytes = sectors > UINT64_MAX / sysfsSectorBytes ? 0 : sectors * sysfsSectorBytes;
  device.sectorSize = sectorSize;
  device.number = ReadFirstLine(folder / "dev");
  device.partition = partition;
  device.disk = disk;
  return device;
}

std::uint32_t LogicalSectorSize(const fs::path& disk) {
  const std::uint64_t size = ReadNumber(disk / "queue" / "logical_block_size", sysfsSectorBytes);
  // The result is never 0: a zero, or a value too large for 32 bits, falls back to 512 just as an
  // unreadable file does.
  return size == 0 || size > UINT32_MAX ? sysfsSectorBytes : static_cast<std::uint32_t>(size);
}

bool IsPhysicalDrive(const BlockDevice& device) {
  // A size of 0 also stands for an unreadable or impossible one, so such disks get no place in the
  // drive numbering.
  if (device.partition || device.bytes == 0) return false;
  return std::none_of(std::begin(notPhysicalDrives), std::end(notPhysicalDrives),
                      [&](std::string_view prefix) { return device.name.starts_with(prefix); });
}

// The entry itself is looked at, not what it leads to, so a link to a missing target still counts.
// A link gives its text as written, which may be relative; anything else gives its own path.
std::optional<std::string> EntryTarget(const fs::path& entry) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(entry, error);
  if (error || !fs::exists(status)) return std::nullopt;
  if (fs::is_symlink(status)) {
    const fs::path target = fs::read_symlink(entry, error);
    if (error) return std::nullopt;
    return target.string();
  }
  return entry.string();
}

void SortByName(std::vector<BlockDevice>& devices) {
  std::sort(devices.begin(), devices.end(),
            [](const BlockDevice& a, const BlockDevice& b) { return NaturalLess(a.name, b.name); });
}

// The partitions in the disk's folder.
void AddPartitions(const fs::path& disk, std::uint32_t sectorSize, DeviceDetail detail,
                   std::vector<BlockDevice>& devices) {
  const std::string diskName = disk.filename().string();
  std::error_code partError;
  // A folder that can't be opened gives an iterator already at its end, so an unknown disk simply
  // has no partitions.
  for (const fs::directory_entry& part : fs::directory_iterator(disk, partError)) {
    // A partition's folder is named after it, and its name begins with its disk's: the
    // other entries (queue, holders, power and a score more) are not looked at, which on a
    // machine with many loop devices took most of the time of every device's opening.
    if (!part.path().filename().string().starts_with(diskName)) continue;
    // The name's beginning alone is not proof: the entry must also be a folder that holds an entry
    // called "partition".
    if (part.is_directory(partError) && fs::exists(part.path() / "partition", partError)) {
      devices.push_back(ReadDevice(part.path(), sectorSize, true, diskName, detail));
    }
  }
}

}  // namespace

std::vector<BlockDevice> ListBlockDevices(const DeviceFolders& folders, DeviceDetail detail) {
  std::vector<BlockDevice> devices;
  std::error_code error;
  for (const fs::directory_entry& disk : fs::directory_iterator(folders.sysBlock, error)) {
    if (!disk.is_directory(error)) continue;
    const std::uint32_t sectorSize =
        detail == DeviceDetail::Whole ? LogicalSectorSize(disk.path()) : 0;
    const std::string diskName = disk.path().filename().string();
    // A whole disk names itself as its disk, so grouping by that field puts it together with its
    // partitions.
    devices.push_back(ReadDevice(disk.path(), sectorSize, false, diskName, detail));
    AddPartitions(disk.path(), sectorSize, detail, devices);
  }
  SortByName(devices);
  return devices;
}

std::vector<BlockDevice> PartitionsOfDisk(const DeviceFolders& folders, const std::string& disk) {
  std::vector<BlockDevice> devices;
  AddPartitions(folders.sysBlock / disk, 0, DeviceDetail::NamesAndNumbers, devices);
  SortByName(devices);
  return devices;
}

std::optional<BlockDevice> BlockDeviceInFolder(const DeviceFolders& folders,
                                               const fs::path& folder) {
  std::error_code error;
  const bool partition = fs::exists(folder / "partition", error);
  // For a folder ending in sda/sda1 the disk's folder is the parent and the disk is sda; for one
  // ending in sda it is the folder itself.
  const fs::path diskFolder = partition ? folder.parent_path() : folder;
  const std::string disk = diskFolder.filename().string();
  // Only a disk the tree lists, at the folder it lists it by.
  if (disk.empty() || !fs::equivalent(folders.sysBlock / disk, diskFolder, error) || error) {
    return std::nullopt;
  }
  return ReadDevice(folder, 0, partition, disk, DeviceDetail::NamesAndNumbers);
}

std::vector<BlockDevice> PhysicalDrives(const DeviceFolders& folders) {
  std::vector<BlockDevice> drives = ListBlockDevices(folders);
  // Removal keeps the sorted order, and PhysicalDrivePath uses the position as the drive number:
  // if loop0, sda and sdb are listed, sda is 0 and sdb is 1.
  std::erase_if(drives, [](const BlockDevice& device) { return !IsPhysicalDrive(device); });
  return drives;
}

std::optional<BlockDevice> BlockDeviceAt(const DeviceFolders& folders,
                                         const std::string& linuxPath) {
  struct stat info {};
  if (::stat(linuxPath.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
  // Compared by number because stat follows links, so any path to the device node finds it,
  // whatever the node is called. The text has the form of sysfs's dev file, such as "8:1".
  const std::string number =
      std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  for (BlockDevice& device : ListBlockDevices(folders)) {
    if (device.number == number) return std::move(device);
  }
  return std::nullopt;
}

std::vector<DriveLetter> ListDriveLetters(const DeviceFolders& folders) {
  const fs::path& folder = folders.driveLetters;
  std::vector<DriveLetter> letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    DriveLetter entry{letter, EntryTarget(DriveLetterMountEntry(folder, letter)),
                      EntryTarget(DriveLetterDeviceEntry(folder, letter))};
    // One of the two entries is enough, so a letter may have a mount folder without a device, or
    // the reverse.
    if (entry.mountDir || entry.device) letters.push_back(std::move(entry));
  }
  return letters;
}

}  // namespace linux_host
