// How Windows device names reach Linux paths: "\\.\PHYSICALDRIVEn" is the n-th whole disk,
// "\\.\X:" the block device of drive letter X, any other "\\.\NAME" is /dev/NAME, and "X:\..."
// a path below the mount directory of drive letter X, also behind "\\.\" ("\\.\X:\...").
// Other paths stand as they are. ToLinuxPath and the folders it reads are declared with the
// listing the programs read.
//
// Drive letters live in a folder in the style of a dosdevices folder: an entry "x:" leads to the
// mount directory of drive X, an entry "x::" to its block device (letters in lower case).
#pragma once

#include <filesystem>

#include "platform/host/device_listing.h"

namespace linux_host {

// $XDG_CONFIG_HOME/disktest/dosdevices, or ~/.config/disktest/dosdevices without it.
std::filesystem::path DefaultDriveLetterFolder();

// The entries of a drive letter (either case) in a drive-letter folder: "x:" and "x::".
std::filesystem::path DriveLetterMountEntry(const std::filesystem::path& folder, char letter);
std::filesystem::path DriveLetterDeviceEntry(const std::filesystem::path& folder, char letter);

}  // namespace linux_host
