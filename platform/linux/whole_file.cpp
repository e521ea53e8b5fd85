/*
 * Opens regular files and reads them into strings, returning failures as the platform's errors.
 * The type is checked on the open descriptor, not on the path, so nothing can be swapped in
 * between.
 */
#include "platform/linux/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace linux_host {

platform::Result<UniqueFd> OpenRegular(int folderFd, const std::string& name, int flags,
                                       struct stat& info) {
  UniqueFd fd(::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return platform::ErrorOfErrno(errno);
  if (::fstat(fd.Get(), &info) != 0) return platform::ErrorOfErrno(errno);
  if (!S_ISREG(info.st_mode)) return platform::ErrorOfErrno(EINVAL);
  return fd;
}

platform::Result<std::string> ReadToEnd(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return platform::ErrorOfErrno(errno);
    // The file ended before size, perhaps because it shrank after it was measured; the resize
    // below cuts off the unfilled zero bytes.
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace linux_host
