/*
 * Tries one real O_DIRECT open of a new file in the folder and turns a refusal into a readable
 * reason.
 */
#include "direct_io_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace disktest::testing {

std::string NoUnbufferedOpenIn(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / "unbuffered-open-probe";
  const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_DIRECT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Kept before the unlink, which may overwrite errno; the refused open can still have created
    // the file.
    const int error = errno;
    ::unlink(probe.c_str());
    return "the file system of " + folder.string() + " takes no unbuffered open (" +
           std::strerror(error) + ")";
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

}  // namespace disktest::testing
