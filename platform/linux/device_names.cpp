/*
 * Turns Windows-style device names and drive-letter paths into Linux paths, and chooses the
 * folders that this relies on. ToLinuxPath first looks for the device prefix and passes the rest
 * to DevicePath, which tries a bare drive letter, a path on a drive letter, a physical drive and
 * last a plain name under /dev. Only a physical drive is checked against the machine's devices;
 * the other forms are rewritten as text, so their result may not exist.
 */
#include "platform/linux/device_names.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/host/device_listing.h"

namespace linux_host {
namespace {

constexpr std::string_view deviceNamespace = "\\\\.\\";
constexpr std::string_view physicalDrivePrefix = "PHYSICALDRIVE";
// More digits than this name no drive any machine has, and would overflow the count.
constexpr std::size_t physicalDriveDigitsMax = 9;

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
    // pw_dir points into buffer, so the path has to be built from it before this function returns.
    return found->pw_dir;
  }
  return "/";
}

// At least one digit and nothing after the digits: "PHYSICALDRIVE" and "PHYSICALDRIVE1x" do not
// match, and DevicePath then treats them as names under /dev.
bool IsPhysicalDriveName(std::string_view rest) {
  if (!StartsWithNoCase(rest, physicalDrivePrefix)) return false;
  const std::string_view digits = rest.substr(physicalDrivePrefix.size());
  return !digits.empty() &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The path of the physical drive that rest names; none when the machine has no such drive.
std::optional<std::string> PhysicalDrivePath(const DeviceFolders& folders,
                                             std::string_view rest) {
  // Relies on IsPhysicalDriveName having accepted rest: neither the prefix nor the digits are
  // checked again here.
  const std::string_view digits = rest.substr(physicalDrivePrefix.size());
  if (digits.size() > physicalDriveDigitsMax) return std::nullopt;
  std::size_t number = 0;
  for (char c : digits) number = number * 10 + static_cast<std::size_t>(c - '0');
  const std::vector<BlockDevice> drives = PhysicalDrives(folders);
  // Drives count from 0, so with two drives 0 and 1 are found and 2 gives none.
  if (number >= drives.size()) return std::nullopt;
  return "/dev/" + drives[number].name;
}

// Accepts "C:", "C:\x" and "C:/x" but not "C:x", which ToLinuxPath leaves as it is.
bool IsDriveLetterPath(std::string_view name) {
  return name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':' &&
         (name.size() == 2 || name[2] == '\\' || name[2] == '/');
}

std::string DriveLetterPath(const DeviceFolders& folders, std::string_view name) {
  // "P:\KUBTEST.IMG" becomes p:/KUBTEST.IMG below the drive-letter folder: the letter is lowered,
  // the rest keeps its case.
  return DriveLetterMountEntry(folders.driveLetters, name[0]).string() + Slashes(name.substr(2));
}

std::optional<std::string> DevicePath(const DeviceFolders& folders, std::string_view rest) {
  // Has to come before the test for a drive-letter path, which also accepts a bare "X:" and would
  // give the mount folder instead of the block device.
  if (rest.size() == 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
    return DriveLetterDeviceEntry(folders.driveLetters, rest[0]).string();
  }
  // A file on a drive letter behind the prefix ("\\.\P:\KUBTEST.IMG") is that drive's file.
  if (IsDriveLetterPath(rest)) return DriveLetterPath(folders, rest);
  if (IsPhysicalDriveName(rest)) return PhysicalDrivePath(folders, rest);
  return "/dev/" + Slashes(rest);
}

}  // namespace

// Gives no path only for a physical drive number that the machine lacks. A bare "X:" without the
// device prefix leads to the mount folder, with it to the block device.
std::optional<std::string> ToLinuxPath(const DeviceFolders& folders, const std::string& name) {
  const std::string_view text = name;
  if (text.starts_with(deviceNamespace)) {
    return DevicePath(folders, text.substr(deviceNamespace.size()));
  }
  if (IsDriveLetterPath(text)) return DriveLetterPath(folders, text);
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

DeviceFolders DeviceFoldersOf(const platform::MachinePlaces& places) {
  // Each place is chosen on its own: an empty one gets its default, so a caller may replace the
  // sysfs tree and keep the usual drive letters.
  return {places.sysBlockRoot.empty() ? std::filesystem::path("/sys/block") : places.sysBlockRoot,
          places.driveLetterFolder.empty() ? DefaultDriveLetterFolder()
                                           : places.driveLetterFolder};
}

}  // namespace linux_host
