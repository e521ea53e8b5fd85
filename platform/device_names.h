// How the platform's names reach Linux paths: "\\.\PHYSICALDRIVEn" is the n-th whole disk,
// "\\.\X:" the block device of drive letter X, any other "\\.\NAME" is /dev/NAME, and
// "X:\..." a path below the mount directory of drive letter X. Other paths stand as they are.
#pragma once

#include <string>

namespace win {

// The Linux path for name, as CreateFileA opens it.
std::string ToLinuxPath(const std::string& name);

}  // namespace win
