// The process's current folder, where the window program keeps its check file.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The current folder's path; none when it cannot be read (removed, or out of reach).
std::optional<std::string> CurrentFolder();

// Whether name (relative to the current folder, or absolute) is there and is not a folder.
bool FileExists(const std::string& name);

}  // namespace platform
