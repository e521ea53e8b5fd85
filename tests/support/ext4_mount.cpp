#include "ext4_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "process_runner.h"

namespace disktest::testing {

Ext4Mount::Ext4Mount(const std::string& device, const std::filesystem::path& folder)
    : folder_(folder) {
  std::filesystem::create_directories(folder_);
  const ProcessResult made = RunProcess({"/usr/sbin/mkfs.ext4", "-q", "-F", device}, {}, 60000);
  if (made.exitCode != 0) {
    problem_ = "mkfs.ext4 failed (" + std::to_string(made.exitCode) + "): " + made.err;
    return;
  }
  if (::mount(device.c_str(), folder_.c_str(), "ext4", MS_NOSUID | MS_NODEV, nullptr) != 0) {
    problem_ = std::string("mount: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

Ext4Mount::~Ext4Mount() {
  // Lazily only where something still uses it, so the loop device under it can still go.
  if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace disktest::testing
