#include "platform/linux/file_opening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/linux/device_names.h"
#include "platform/linux/fd_file.h"

namespace linux_host {

using platform::ErrorKind;
using platform::ErrorOfErrno;
using platform::Status;
using platform::SystemError;
using Only = FileOpening::Only;

namespace {

// Whether a target is a block device or a regular file. Nothing else is opened at all: opening
// some character devices acts (a watchdog arms, a tape rewinds) and a FIFO's reads never end.
Status DeviceOrFile(const struct stat& info) {
  if (S_ISBLK(info.st_mode) || S_ISREG(info.st_mode)) return platform::Done{};
  return SystemError{ErrorKind::NotSupported};
}

// Clears the open's O_NONBLOCK, which only kept the open itself from waiting.
Status ClearNonBlocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return ErrorOfErrno(errno);
  return platform::Done{};
}

// Whether errno says the file system has no locks of this kind (some FUSE file systems, NFS
// without its lock daemon), rather than that the file is locked.
bool LocksUnsupported(int error) {
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

SystemError Locked(int error) {
  return error == EAGAIN || error == EACCES ? SystemError{ErrorKind::InUseElsewhere, error}
                                            : ErrorOfErrno(error);
}

// A whole-file flock, also owned by the open file description: the stand-in where OFD locks are
// refused.
Status FlockWhole(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (!LocksUnsupported(errno)) return Locked(errno);
    // A medium is tested also where nothing can guard its check file.
    std::fprintf(stderr,
                 "disktest: the file system refuses file locks: the check file is used unlocked, "
                 "so start no second test on it\n");
    return platform::Done{};
  }
  return platform::Done{};
}

// Whether the open file is a regular file with one name; clears the open's O_NONBLOCK.
Status PlainFile(int fd, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return SystemError{ErrorKind::AccessDenied};
  return ClearNonBlocking(fd);
}

// An exclusive lock on the whole file, owned by the open file description: the kernel drops it
// when the last descriptor of the open goes, also when the process is killed.
Status LockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (LocksUnsupported(errno)) return FlockWhole(fd);
    return Locked(errno);
  }
  return platform::Done{};
}

int OpenFlags(const FileOpening& opening) {
  int flags = O_RDWR | O_CLOEXEC;
  // Creating never follows a link at the name: a link planted there must not redirect the
  // truncation. Truncation waits until the read-only test below has passed.
  if (opening.create) flags |= O_CREAT | O_NOFOLLOW;
  if (opening.options.unbuffered) flags |= O_DIRECT;
  if (opening.options.writeThrough) flags |= O_DSYNC;
  // A FIFO at the name would block the open until a writer came; a link planted at the name
  // would hand the test (root's, often) a file its planter cannot open.
  if (opening.only == Only::PlainFile) flags |= O_NONBLOCK | O_NOFOLLOW;
  if (opening.only == Only::DeviceOrFile) flags |= O_NONBLOCK;
  return flags;
}

}  // namespace

platform::Result<platform::File> OpenNamed(const DeviceFolders& devices, const std::string& name,
                                           const FileOpening& opening) {
  if (name.empty()) return SystemError{ErrorKind::PathNotFound};
  const std::optional<std::string> path = ToLinuxPath(devices, name);
  if (!path) return SystemError{ErrorKind::FileNotFound};
  if (opening.only == Only::DeviceOrFile) {
    // Looked at before the open, so that nothing else is ever opened; the open is looked at too.
    struct stat named {};
    if (::stat(path->c_str(), &named) != 0) return ErrorOfErrno(errno);
    if (Status kind = DeviceOrFile(named); !kind) return kind.Error();
  }
  UniqueFd fd(::open(path->c_str(), OpenFlags(opening), 0666));
  if (!fd.Valid()) return ErrorOfErrno(errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return ErrorOfErrno(errno);
  if (S_ISDIR(info.st_mode)) return SystemError{ErrorKind::AccessDenied};
  if (opening.only == Only::PlainFile) {
    if (Status plain = PlainFile(fd.Get(), info); !plain) return plain.Error();
  }
  if (opening.only == Only::DeviceOrFile) {
    Status usable = DeviceOrFile(info);
    if (usable) usable = ClearNonBlocking(fd.Get());
    if (!usable) return usable.Error();
  }
  // As Windows's read-only attribute does, this holds even for root.
  if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return SystemError{ErrorKind::AccessDenied};
  }
  std::optional<HeldFileClaim> claim;
  if (opening.heldAlone) {
    claim.emplace(info.st_dev, info.st_ino);
    // Before the truncation: a file another test holds keeps its contents.
    if (Status locked = LockWhole(fd.Get()); !locked) return locked.Error();
  }
  // An empty file is left alone: on ext4 a truncation to 0 makes the close start writeback of
  // all that was written since (auto_da_alloc), which costs a new file half its write speed.
  if (opening.create && S_ISREG(info.st_mode) && info.st_size > 0 &&
      ::ftruncate(fd.Get(), 0) != 0) {
    return ErrorOfErrno(errno);
  }
  if (opening.options.randomAccess) ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_RANDOM);
  return platform::File(std::make_unique<FdFile>(std::move(fd), info.st_mode, std::move(claim)));
}

}  // namespace linux_host
