#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "platform/host/disk_arrivals.h"
#include "platform/linux/natural_order.h"

namespace linux_host {
namespace {

namespace fs = std::filesystem;

// sysfs gives sizes in 512-byte units whatever the device's sector size.
constexpr std::uint64_t sysfsSectorBytes = 512;

// The first line of a sysfs attribute, without the padding SCSI pads its names with.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; };
  line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), blank));
  line.erase(std::find_if_not(line.rbegin(), line.rend(), blank).base(), line.end());
  return line;
}

// The attribute's decimal number; 0 where it has none.
std::uint64_t Number(const fs::path& attribute) {
  const std::string text = Attribute(attribute);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error != std::errc{} || end != text.data() + text.size() ? 0 : number;
}

std::uint64_t Bytes(const fs::path& disk) {
  const std::uint64_t sectors = Number(disk / "size");
  return sectors > UINT64_MAX / sysfsSectorBytes ? 0 : sectors * sysfsSectorBytes;
}

// The folders a disk hangs from, nearest first, up to the tree's top: a USB stick's names and
// serial are the USB device's, some levels above the disk.
std::vector<fs::path> Ancestors(const fs::path& disk) {
  std::error_code error;
  fs::path at = fs::canonical(disk / "device", error);
  std::vector<fs::path> folders;
  if (error) return folders;
  for (; at.has_relative_path() && at.filename() != "devices"; at = at.parent_path()) {
    folders.push_back(at);
  }
  return folders;
}

// The first of names found in the folders, in their order.
std::string FirstAttribute(const std::vector<fs::path>& folders,
                           std::initializer_list<const char*> names) {
  for (const fs::path& folder : folders) {
    for (const char* name : names) {
      if (std::string value = Attribute(folder / name); !value.empty()) return value;
    }
  }
  return {};
}

std::string BusOf(const std::string& name, const fs::path& disk) {
  std::error_code error;
  const std::string real = fs::canonical(disk, error).string();
  if (real.find("/usb") != std::string::npos) return "usb";
  if (name.starts_with("mmcblk") || real.find("/mmc_host/") != std::string::npos) return "mmc";
  return {};
}

}  // namespace

std::optional<DiskFacts> DiskFactsOf(const fs::path& sysBlock, const std::string& name) {
  const fs::path disk = sysBlock / name;
  std::error_code error;
  if (name.empty() || name.find('/') != std::string::npos || name.starts_with('.') ||
      !fs::is_directory(disk, error) || fs::exists(disk / "partition", error)) {
    return std::nullopt;
  }
  DiskFacts facts;
  facts.name = name;
  facts.path = "/dev/" + name;
  facts.bytes = Bytes(disk);
  facts.removable = Attribute(disk / "removable") == "1";
  facts.bus = BusOf(name, disk);
  std::vector<fs::path> own = {disk, disk / "device"};
  const std::vector<fs::path> above = Ancestors(disk);
  // A SCSI disk names itself; a USB stick's device names it too, an MMC card in "name".
  facts.vendor = FirstAttribute(own, {"vendor"});
  if (facts.vendor.empty()) facts.vendor = FirstAttribute(above, {"manufacturer"});
  facts.model = FirstAttribute(own, {"model", "name"});
  if (facts.model.empty()) facts.model = FirstAttribute(above, {"product"});
  own.insert(own.end(), above.begin(), above.end());
  facts.serial = FirstAttribute(own, {"serial"});
  facts.backingFile = Attribute(disk / "loop" / "backing_file");
  facts.sequence = Number(disk / "diskseq");
  return facts;
}

std::vector<DiskFacts> PresentDisks(const fs::path& sysBlock) {
  std::vector<DiskFacts> disks;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(sysBlock, error)) {
    if (auto facts = DiskFactsOf(sysBlock, entry.path().filename().string())) {
      disks.push_back(std::move(*facts));
    }
  }
  std::sort(disks.begin(), disks.end(),
            [](const DiskFacts& a, const DiskFacts& b) { return NaturalLess(a.name, b.name); });
  return disks;
}

}  // namespace linux_host
