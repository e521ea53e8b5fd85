/*
 * Identifies the file system holding a path by its device number, following links, or gives
 * nothing when stat fails.
 */
#include "platform/host/file_system_of.h"

#include <sys/stat.h>

namespace linux_host {

std::optional<std::uint64_t> FileSystemOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_dev);
}

}  // namespace linux_host
