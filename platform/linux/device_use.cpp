#include "platform/linux/device_use.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/host/device_listing.h"

namespace linux_host {
namespace {

namespace fs = std::filesystem;
using platform::DeviceRefusal;
using platform::DeviceRefusalKind;

// A device that the kernel keeps under sysBlock: a disk, or a partition in its disk's folder.
struct KnownDevice {
  BlockDevice device;
  fs::path folder;
};

KnownDevice Known(const fs::path& sysBlock, BlockDevice device) {
  fs::path folder = sysBlock / device.disk;
  if (device.partition) folder /= device.name;
  return {std::move(device), std::move(folder)};
}

// The devices of a sysfs tree, each looked up through the kernel's folders by number where
// there are some, so that a check reads a few devices, not every disk of a machine with scores
// of loop devices; from a list of every disk and partition where there are none.
class DeviceTree {
 public:
  explicit DeviceTree(const UsePlaces& places)
      : places_(places), byNumber_(!places.devBlock.empty() && IsFolder(places.devBlock)) {}

  // The kernel's folders by number hold every block device: a number they lack is none (the
  // root file system of a container, btrfs, tmpfs).
  std::optional<KnownDevice> WithNumber(const std::string& number) {
    if (number.empty()) return std::nullopt;
    const fs::path link = places_.devBlock / number;
    std::error_code error;
    if (byNumber_ && !fs::exists(fs::symlink_status(link, error))) return std::nullopt;
    return AtLinkOrListed(link, [&](const BlockDevice& d) { return d.number == number; });
  }

  // The device that the entry name of under's slaves/ folder is.
  std::optional<KnownDevice> Slave(const KnownDevice& under, const std::string& name) {
    return AtLinkOrListed(under.folder / "slaves" / name,
                          [&](const BlockDevice& d) { return d.name == name; });
  }

  std::vector<KnownDevice> PartitionsOf(const std::string& disk) const {
    std::vector<KnownDevice> parts;
    for (BlockDevice& part : PartitionsOfDisk({places_.sysBlock, {}}, disk)) {
      parts.push_back(Known(places_.sysBlock, std::move(part)));
    }
    return parts;
  }

 private:
  std::optional<KnownDevice> AtLink(const fs::path& link) const {
    std::error_code error;
    const fs::path folder = fs::canonical(link, error);
    if (error) return std::nullopt;
    auto device = BlockDeviceInFolder({places_.sysBlock, {}}, folder);
    if (!device) return std::nullopt;
    return Known(places_.sysBlock, *std::move(device));
  }

  // The device that link leads to where it is the one matches looks for; else the listed one.
  std::optional<KnownDevice> AtLinkOrListed(const fs::path& link, auto matches) {
    if (byNumber_) {
      const auto found = AtLink(link);
      if (found && matches(found->device)) return found;
    }
    return FromList(matches);
  }

  std::optional<KnownDevice> FromList(auto matches) {
    if (!listed_) {
      listed_.emplace();
      for (BlockDevice& device :
           ListBlockDevices({places_.sysBlock, {}}, DeviceDetail::NamesAndNumbers)) {
        listed_->push_back(Known(places_.sysBlock, std::move(device)));
      }
    }
    const auto found = std::find_if(listed_->begin(), listed_->end(),
                                    [&](const KnownDevice& k) { return matches(k.device); });
    if (found == listed_->end()) return std::nullopt;
    return *found;
  }

  static bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
  }

  const UsePlaces& places_;
  const bool byNumber_;
  std::optional<std::vector<KnownDevice>> listed_;
};

std::string DevPath(const std::string& name) { return "/dev/" + name; }

// A mounted file system: its device's number, where it is mounted and what it was mounted from.
struct Mount {
  std::string number;
  std::string point;
  std::string source;
};

// The fields of /proc/self/mountinfo: id, parent, major:minor, root, mount point, options,
// optional fields up to "-", then the file system's type and its source.
std::vector<Mount> Mounts(const fs::path& proc) {
  std::vector<Mount> mounts;
  std::ifstream in(proc / "self" / "mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    const std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    if (field.size() < 5) continue;
    const auto separator = std::find(field.begin() + 5, field.end(), "-");
    const std::string source = field.end() - separator > 2 ? *(separator + 2) : "";
    mounts.push_back({field[2], KernelUnescaped(field[4]), KernelUnescaped(source)});
  }
  return mounts;
}

// The names in /proc/swaps, one a line after the heading.
std::vector<std::string> SwapNames(const fs::path& proc) {
  std::vector<std::string> names;
  std::ifstream in(proc / "swaps");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    if (fields >> name) names.push_back(KernelUnescaped(name));
  }
  return names;
}

// Whether the path that the kernel shows for a swap or a mount's source is device: the path it
// was opened by, which udev names after the device; a path elsewhere is looked at.
bool NamesDevice(const std::string& path, const BlockDevice& device) {
  if (!path.starts_with('/')) return false;
  if (fs::path(path).filename() == device.name) return true;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return false;
  return std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)) ==
         device.number;
}

std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A device built on another, as a person knows it: "device mapper dm-0 (vg-data)", "RAID md0".
std::string HolderName(const fs::path& sysBlock, const std::string& name) {
  if (name.starts_with("dm-")) {
    std::ifstream in(sysBlock / name / "dm" / "name");
    std::string mapped;
    std::getline(in, mapped);
    return "device mapper " + name + (mapped.empty() ? "" : " (" + mapped + ")");
  }
  if (name.starts_with("md")) return "RAID " + name;
  return name;
}

// The disks that the root file system lives on, through every device it is built on.
std::set<std::string> RootDisks(const std::vector<Mount>& mounts, DeviceTree& tree,
                                std::string& rootDevice) {
  std::set<std::string> disks;
  std::string rootNumber;
  for (const Mount& mount : mounts) {
    if (mount.point == "/") rootNumber = mount.number;
  }
  std::vector<std::optional<KnownDevice>> pending = {tree.WithNumber(rootNumber)};
  if (pending.front()) rootDevice = DevPath(pending.front()->device.name);
  std::set<std::string> seen;
  while (!pending.empty()) {
    const std::optional<KnownDevice> under = std::move(pending.back());
    pending.pop_back();
    if (!under || !seen.insert(under->device.name).second) continue;
    disks.insert(under->device.disk);
    for (const std::string& slave : EntriesOf(under->folder / "slaves")) {
      pending.push_back(tree.Slave(*under, slave));
    }
  }
  return disks;
}

}  // namespace

UsePlaces UsePlacesOf(const platform::MachinePlaces& places) {
  // The kernel's folders by number belong to its own tree only.
  return {DeviceFoldersOf(places).sysBlock,
          places.procRoot.empty() ? fs::path("/proc") : places.procRoot,
          places.sysBlockRoot.empty() ? fs::path("/sys/dev/block") : fs::path()};
}

std::optional<DeviceRefusal> UseOf(const UsePlaces& places, const std::string& device,
                                   const std::string& number,
                                   const platform::DeviceOpening& opening) {
  DeviceTree tree(places);
  const std::optional<KnownDevice> target = tree.WithNumber(number);
  if (!target) return std::nullopt;
  const BlockDevice& named = target->device;
  if (named.partition && opening.wholeDeviceOnly) {
    return DeviceRefusal{DeviceRefusalKind::Partition, device, DevPath(named.disk), {}, {}};
  }
  const std::vector<Mount> mounts = Mounts(places.proc);
  if (opening.forWriting) {
    std::string rootDevice;
    if (RootDisks(mounts, tree, rootDevice).contains(named.disk)) {
      return DeviceRefusal{DeviceRefusalKind::RootFileSystem, device, rootDevice, {}, {}};
    }
  }
  // The device itself, and for a whole disk each of its partitions.
  std::vector<KnownDevice> held = {*target};
  if (!named.partition) {
    for (KnownDevice& part : tree.PartitionsOf(named.name)) held.push_back(std::move(part));
  }
  const std::vector<std::string> swaps = SwapNames(places.proc);
  for (const KnownDevice& part : held) {
    const std::string path = DevPath(part.device.name);
    for (const Mount& mount : mounts) {
      // Some file systems (btrfs) show a number of their own: their source names the device.
      if (mount.number == part.device.number || NamesDevice(mount.source, part.device)) {
        return DeviceRefusal{DeviceRefusalKind::Mounted, device, path, mount.point, {}};
      }
    }
    for (const std::string& swap : swaps) {
      if (NamesDevice(swap, part.device)) {
        return DeviceRefusal{DeviceRefusalKind::Swap, device, path, {}, {}};
      }
    }
    if (const auto holders = EntriesOf(part.folder / "holders"); !holders.empty()) {
      return DeviceRefusal{DeviceRefusalKind::PartOfDevice, device,
                           HolderName(places.sysBlock, holders.front()), path, {}};
    }
  }
  return std::nullopt;
}

std::string KernelUnescaped(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool octal = text[i] == '\\' && i + 3 < text.size() &&
                       std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   text.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                                   [](char c) { return c >= '0' && c <= '7'; });
    if (!octal) {
      plain += text[i];
      continue;
    }
    plain += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                               (text[i + 3] - '0'));
    i += 3;
  }
  return plain;
}

}  // namespace linux_host
