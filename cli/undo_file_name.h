// The names an undo file is made under and names its target by.
#pragma once

#include <string>

namespace disktest::cli {

// The name as it opens from any folder: a device name ("\\.\X:") as it is, a path made absolute.
std::string LastingName(const std::string& name);

// The undo file's default name for target in the current folder: prefix, then the target's last
// part with every character but letters, digits, '-' and '.' made '_', then ".bin".
std::string UndoFileName(const std::string& prefix, const std::string& target);

// Why nothing is written while an undo file stands at path: it may hold an interrupted run's
// blocks, which only --restore may put back.
std::string UndoFileAlreadyThere(const std::string& path);

}  // namespace disktest::cli
