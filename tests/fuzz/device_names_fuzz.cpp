// Device names and drive-letter paths against a model of the mapping, over a sysfs tree and a
// drive-letter folder of the target's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device_folders.h"
#include "fuzz_folder.h"
#include "platform/linux/device_names.h"

namespace {

namespace fs = std::filesystem;

const fs::path DriveLetters = "/nonexistent-disktest-fuzz/dosdevices";
// The whole disks of the fake tree in natural name order; loop0 and the empty sdc are left out.
const std::vector<std::string> Disks = {"nvme0n1", "sda", "sdb"};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Slashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

bool IsDriveLetterPath(const std::string& name) {
  return name.size() >= 2 && IsLetter(name[0]) && name[1] == ':' &&
         (name.size() == 2 || name[2] == '\\' || name[2] == '/');
}

std::string DriveLetterPath(const std::string& name) {
  return (DriveLetters / (std::string(1, Lower(name[0])) + ":")).string() +
         Slashes(name.substr(2));
}

std::optional<std::string> Model(const std::string& name) {
  const std::string space = "\\\\.\\";
  if (name.rfind(space, 0) == 0) {
    const std::string rest = name.substr(space.size());
    if (rest.size() == 2 && IsLetter(rest[0]) && rest[1] == ':') {
      return (DriveLetters / (std::string(1, Lower(rest[0])) + "::")).string();
    }
    // A file on a drive letter behind the prefix is that drive's file.
    if (IsDriveLetterPath(rest)) return DriveLetterPath(rest);
    std::string upper;
    for (char c : rest.substr(0, 13)) upper.push_back(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const std::string digits = rest.size() > 13 ? rest.substr(13) : "";
    const bool allDigits =
        !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    if (upper == "PHYSICALDRIVE" && allDigits) {
      if (digits.size() > 9) return std::nullopt;
      const unsigned long number = std::stoul(digits);
      if (number >= Disks.size()) return std::nullopt;
      return "/dev/" + Disks[number];
    }
    return "/dev/" + Slashes(rest);
  }
  if (IsDriveLetterPath(name)) return DriveLetterPath(name);
  return name;
}

// The folders of the run, made at its first use: a fake sysfs tree, and a drive-letter folder
// that is never read.
const linux_host::DeviceFolders& Devices() {
  // The tree lives until the run ends and goes with the folder.
  static const disktest::fuzzing::FuzzFolder folder;
  static const linux_host::DeviceFolders devices = [] {
    if (folder.Path().empty()) std::abort();
    const disktest::testing::SysBlockTree sysBlock(folder.Path() / "block");
    sysBlock.AddDisk("sdb", 2048, "8:16");
    sysBlock.AddDisk("sda", 2048, "8:0");
    sysBlock.AddDisk("nvme0n1", 4096, "259:0");
    sysBlock.AddDisk("loop0", 2048, "7:0");
    sysBlock.AddDisk("sdc", 0, "8:32");
    return linux_host::DeviceFolders{sysBlock.Root(), DriveLetters};
  }();
  return devices;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Devices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (linux_host::ToLinuxPath(Devices(), name) != Model(name)) std::abort();
  return 0;
}
