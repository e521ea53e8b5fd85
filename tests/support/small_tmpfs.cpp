/*
 * Gives a test a file system small enough to run out of room. The constructor makes the folder and
 * mounts a tmpfs of the given size on it. The destructor takes the mount off but leaves the
 * folder. FillUp then uses up the room with ordinary writes.
 */
#include "small_tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace disktest::testing {

SmallTmpfs::SmallTmpfs(const std::filesystem::path& folder, std::uint64_t bytes) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  // On failure mounted_ stays false, so the destructor does not unmount something this object did
  // not mount.
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    problem_ =
        std::string("a small tmpfs cannot be mounted here (needs root): ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
  // Lazily: a process that a failed test left behind must not keep the folder from going.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

// Returns 0 when the file cannot be opened. A short write is counted and the loop goes on; the
// first write that fails or puts nothing ends it, whatever the reason. The file stays, so the room
// stays taken.
std::uint64_t FillUp(const std::filesystem::path& file) {
  const linux_host::UniqueFd fd(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.Valid()) return 0;
  const std::vector<char> chunk(4096, 'x');
  std::uint64_t written = 0;
  for (;;) {
    const ssize_t put = ::write(fd.Get(), chunk.data(), chunk.size());
    if (put <= 0) break;
    written += static_cast<std::uint64_t>(put);
  }
  return written;
}

}  // namespace disktest::testing
