// The name of a target's own files (its JSON summary, its picture) in a folder the person named:
// readable, made from the target ("/media/usb" gives "media-usb", "/dev/loop3" "dev-loop3"),
// and never a path: no "/", no name of only dots, nothing hidden, so no target text can steer a
// file out of the folder.
#pragma once

#include <set>
#include <string>

namespace disktest::cli {

// text as a safe part of a file name: every character but letters, digits, '.', '_' and '-' as
// '_', and a leading dot too.
std::string FileNameSafe(const std::string& text);

// The name for target, without an extension.
std::string TargetFileName(const std::string& target);

// TargetFileName, made unique among taken ("-2", "-3", ... added) and added to taken.
std::string UniqueTargetFileName(const std::string& target, std::set<std::string>& taken);

}  // namespace disktest::cli
