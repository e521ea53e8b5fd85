// Folder space, the tick and the shutdown capability.
#include <sys/statvfs.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/linux/device_names.h"
#include "platform/linux/linux_host.h"

namespace linux_host {
namespace {

constexpr int capSysBoot = 22;

}  // namespace

// An empty folder stands for the current directory; a name that ToLinuxPath cannot map ends in
// PathNotFound.
platform::Result<platform::FolderSpace> LinuxHost::SpaceOf(const std::string& folder) {
  const std::optional<std::string> path =
      folder.empty() ? std::string(".") : ToLinuxPath(Devices(), folder);
  if (!path) return platform::SystemError{platform::ErrorKind::PathNotFound};
  struct statvfs info {};
  if (::statvfs(path->c_str(), &info) != 0) return platform::ErrorOfErrno(errno);
  // statvfs counts blocks in units of f_frsize, not f_bsize.
  const std::uint64_t unit = info.f_frsize;
  // f_bavail leaves out the blocks reserved for root, so the free figure can be below f_bfree.
  return platform::FolderSpace{info.f_bavail * unit, info.f_blocks * unit};
}

std::uint32_t LinuxHost::Tick() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  // 5 s and 250000000 ns give 5250 ms; the clock also counts time spent suspended.
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<std::uint32_t>(ms);  // wraps at 2^32, as Windows's count does
}

bool HoldsShutdownCapability() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("CapEff:")) {
      // The text after the seven characters of the label is a hexadecimal mask; stoull skips the
      // tab before it.
      const std::uint64_t effective = std::stoull(line.substr(7), nullptr, 16);
      return (effective >> capSysBoot) & 1;
    }
  }
  return false;
}

}  // namespace linux_host
