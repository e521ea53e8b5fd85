#include "platform/linux/held_files.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace linux_host {
namespace {

struct HeldFiles {
  std::mutex mutex;
  std::condition_variable released;
  std::vector<std::pair<dev_t, ino_t>> held;
};

// One for the process, so that any two hosts of it keep each other off a held file. Destroyed
// at exit: every worker has been joined by then, or the process ended without running exit.
HeldFiles& TheHeldFiles() {
  static HeldFiles files;
  return files;
}

}  // namespace

HeldFileClaim::HeldFileClaim(dev_t device, ino_t inode) : device_(device), inode_(inode) {
  HeldFiles& files = TheHeldFiles();
  std::unique_lock lock(files.mutex);
  const std::pair<dev_t, ino_t> key{device, inode};
  files.released.wait(lock, [&] {
    return std::find(files.held.begin(), files.held.end(), key) == files.held.end();
  });
  files.held.push_back(key);
}

HeldFileClaim::HeldFileClaim(HeldFileClaim&& other) noexcept
    : device_(other.device_), inode_(other.inode_), held_(std::exchange(other.held_, false)) {}

HeldFileClaim::~HeldFileClaim() {
  if (!held_) return;
  HeldFiles& files = TheHeldFiles();
  {
    std::lock_guard lock(files.mutex);
    const auto at =
        std::find(files.held.begin(), files.held.end(), std::pair{device_, inode_});
    if (at != files.held.end()) files.held.erase(at);
  }
  files.released.notify_all();
}

}  // namespace linux_host
