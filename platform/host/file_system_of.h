// Which file system holds a path, to tell two paths on one medium from paths on two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace linux_host {

// The device number of the file system that holds path (links followed), or none when path
// cannot be reached.
std::optional<std::uint64_t> FileSystemOf(const std::filesystem::path& path);

}  // namespace linux_host
