#include "platform/linux/device_names.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/host/device_listing.h"

namespace linux_host {
namespace {

constexpr std::string_view deviceNamespace = "\\\\.\\";
constexpr std::string_view physicalDrivePrefix = "PHYSICALDRIVE";
// More digits than this name no drive any machine has, and would overflow the count.
constexpr std::size_t physicalDriveDigitsMax = 9;

struct DeviceFolders {
  std::mutex mutex;
  std::filesystem::path driveLetters;  // empty: the default
  std::filesystem::path sysBlock;      // empty: /sys/block
};

// Never destroyed: detached workers may still open targets while the process exits.
DeviceFolders& Folders() {
  static auto* folders = std::make_unique<DeviceFolders>().release();
  return *folders;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

std::string Slashes(std::string_view text) {
  std::string path(text);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  passwd entry{};
  passwd* found = nullptr;
  std::string buffer(16384, '\0');
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

bool IsPhysicalDriveName(std::string_view rest) {
  if (!StartsWithNoCase(rest, physicalDrivePrefix)) return false;
  const std::string_view digits = rest.substr(physicalDrivePrefix.size());
  return !digits.empty() &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The path of the physical drive that rest names; none when the machine has no such drive.
std::optional<std::string> PhysicalDrivePath(std::string_view rest) {
  const std::string_view digits = rest.substr(physicalDrivePrefix.size());
  if (digits.size() > physicalDriveDigitsMax) return std::nullopt;
  std::size_t number = 0;
  for (char c : digits) number = number * 10 + static_cast<std::size_t>(c - '0');
  const std::vector<BlockDevice> drives = PhysicalDrives();
  if (number >= drives.size()) return std::nullopt;
  return "/dev/" + drives[number].name;
}

bool IsDriveLetterPath(std::string_view name) {
  return name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':' &&
         (name.size() == 2 || name[2] == '\\' || name[2] == '/');
}

std::string DriveLetterPath(std::string_view name) {
  return DriveLetterMountEntry(DriveLetterFolder(), name[0]).string() + Slashes(name.substr(2));
}

std::optional<std::string> DevicePath(std::string_view rest) {
  if (rest.size() == 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
    return DriveLetterDeviceEntry(DriveLetterFolder(), rest[0]).string();
  }
  // A file on a drive letter behind the prefix ("\\.\P:\KUBTEST.IMG") is that drive's file.
  if (IsDriveLetterPath(rest)) return DriveLetterPath(rest);
  if (IsPhysicalDriveName(rest)) return PhysicalDrivePath(rest);
  return "/dev/" + Slashes(rest);
}

}  // namespace

std::optional<std::string> ToLinuxPath(const std::string& name) {
  const std::string_view text = name;
  if (text.starts_with(deviceNamespace)) return DevicePath(text.substr(deviceNamespace.size()));
  if (IsDriveLetterPath(text)) return DriveLetterPath(text);
  return name;
}

std::filesystem::path DriveLetterMountEntry(const std::filesystem::path& folder, char letter) {
  return folder / (std::string(1, Lower(letter)) + ":");
}

std::filesystem::path DriveLetterDeviceEntry(const std::filesystem::path& folder, char letter) {
  return folder / (std::string(1, Lower(letter)) + "::");
}

std::filesystem::path DefaultDriveLetterFolder() {
  std::filesystem::path config;
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    config = xdg;
  } else {
    config = HomeFolder() / ".config";
  }
  return config / "disktest" / "dosdevices";
}

std::filesystem::path DriveLetterFolder() {
  DeviceFolders& folders = Folders();
  std::unique_lock lock(folders.mutex);
  if (!folders.driveLetters.empty()) return folders.driveLetters;
  lock.unlock();
  return DefaultDriveLetterFolder();
}

std::filesystem::path SetDriveLetterFolder(std::filesystem::path folder) {
  DeviceFolders& folders = Folders();
  std::lock_guard lock(folders.mutex);
  std::swap(folders.driveLetters, folder);
  return folder;
}

std::filesystem::path SysBlockRoot() {
  DeviceFolders& folders = Folders();
  std::lock_guard lock(folders.mutex);
  return folders.sysBlock.empty() ? std::filesystem::path("/sys/block") : folders.sysBlock;
}

std::filesystem::path SetSysBlockRoot(std::filesystem::path root) {
  DeviceFolders& folders = Folders();
  std::lock_guard lock(folders.mutex);
  std::swap(folders.sysBlock, root);
  return root;
}

}  // namespace linux_host
