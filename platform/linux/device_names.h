// How Windows device names reach Linux paths: "\\.\PHYSICALDRIVEn" is the n-th whole disk,
// "\\.\X:" the block device of drive letter X, any other "\\.\NAME" is /dev/NAME, and "X:\..."
// a path below the mount directory of drive letter X, also behind "\\.\" ("\\.\X:\...").
// Other paths stand as they are. ToLinuxPath, DriveLetterFolder and SysBlockRoot are declared
// with the listing the programs read; the setters here are for tests.
//
// Drive letters live in a folder in the style of a dosdevices folder: an entry "x:" leads to the
// mount directory of drive X, an entry "x::" to its block device (letters in lower case).
#pragma once

#include <filesystem>

#include "platform/host/device_listing.h"

namespace linux_host {

// $XDG_CONFIG_HOME/disktest/dosdevices, or ~/.config/disktest/dosdevices without it.
std::filesystem::path DefaultDriveLetterFolder();
// Puts folder in force (empty: the default again) and returns what was set before (empty for
// the default), so a test can put it back.
std::filesystem::path SetDriveLetterFolder(std::filesystem::path folder);

// The entries of a drive letter (either case) in a drive-letter folder: "x:" and "x::".
std::filesystem::path DriveLetterMountEntry(const std::filesystem::path& folder, char letter);
std::filesystem::path DriveLetterDeviceEntry(const std::filesystem::path& folder, char letter);

// Puts root in force as SysBlockRoot() (empty: /sys/block again) and returns what was set
// before, likewise.
std::filesystem::path SetSysBlockRoot(std::filesystem::path root);

}  // namespace linux_host
