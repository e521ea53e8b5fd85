// Files and devices on file descriptors.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/linux/device_names.h"
#include "platform/linux/file_object.h"
#include "platform/linux/last_error.h"
#include "platform/linux/linux_services.h"
#include "platform/win_api.h"

namespace linux_host {

// The Windows-style calls these implement, with their types and codes.
using namespace win;

namespace {

std::shared_ptr<FileObject> FileOf(HANDLE handle) { return LookupHandleAs<FileObject>(handle); }

int OpenMode(DWORD access) {
  const bool reads = access & GENERIC_READ;
  const bool writes = access & GENERIC_WRITE;
  if (reads && writes) return O_RDWR;
  return writes ? O_WRONLY : O_RDONLY;
}

// The size of a file, or of a block device in bytes.
BOOL SizeOf(const FileObject& object, std::int64_t& size) {
  if (object.IsBlockDevice()) {
    std::uint64_t bytes = 0;
    if (::ioctl(object.Fd(), BLKGETSIZE64, &bytes) != 0) return FailWithErrno(errno);
    size = static_cast<std::int64_t>(bytes);
    return TRUE;
  }
  struct stat info {};
  if (::fstat(object.Fd(), &info) != 0) return FailWithErrno(errno);
  size = info.st_size;
  return TRUE;
}

// Moves up to count bytes, with moveAt(done so far, file offset) when the object keeps its
// position and with move(done so far) when the system keeps it. Interrupted calls are retried and
// a call that moves nothing ends early. done gets what was moved and the object's position
// advances by as much. Returns 0, or the errno of the call that failed.
template <class MoveAt, class Move>
int Transfer(FileObject& object, DWORD count, DWORD& done, MoveAt moveAt, Move move) {
  const bool positional = object.Positional();
  const std::int64_t start = object.Position();
  int error = 0;
  while (done < count) {
    const ssize_t moved = positional ? moveAt(done, start + done) : move(done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (moved == 0) break;
    done += static_cast<DWORD>(moved);
  }
  if (positional) object.SetPosition(start + done);
  return error;
}

// A seek that keeps the position in the object: no system call unless the end is asked for.
BOOL SeekPositional(FileObject& object, std::int64_t distance, LARGE_INTEGER* newPosition,
                    DWORD method) {
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = object.Position();
  } else if (method == FILE_END && !SizeOf(object, base)) {
    return FALSE;
  }
  std::int64_t position = 0;
  if (__builtin_add_overflow(base, distance, &position) || position < 0) {
    return FailWith(ERROR_NEGATIVE_SEEK);
  }
  object.SetPosition(position);
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

// Whether a target is a block device or a regular file. Nothing else is opened at all: opening
// some character devices acts (a watchdog arms, a tape rewinds) and a FIFO's reads never end.
bool IsDeviceOrFile(const struct stat& info) {
  if (S_ISBLK(info.st_mode) || S_ISREG(info.st_mode)) return true;
  FailWith(ERROR_NOT_SUPPORTED);
  return false;
}

// Clears the open's O_NONBLOCK, which only kept the open itself from waiting.
bool ClearNonBlocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    FailWithErrno(errno);
    return false;
  }
  return true;
}

// Whether errno says the file system has no locks of this kind (some FUSE file systems, NFS
// without its lock daemon), rather than that the file is locked.
bool LocksUnsupported(int error) {
  return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

bool FailLocked(int error) {
  FailWith(error == EAGAIN || error == EACCES ? ERROR_SHARING_VIOLATION : ErrorFromErrno(error));
  return false;
}

// A whole-file flock, also owned by the open file description: the stand-in where OFD locks are
// refused.
bool FlockWhole(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (!LocksUnsupported(errno)) return FailLocked(errno);
    // A medium is tested also where nothing can guard its check file.
    std::fprintf(stderr,
                 "disktest: the file system refuses file locks: the check file is used unlocked, "
                 "so start no second test on it\n");
    return true;
  }
  return true;
}

// Whether the open file is a regular file with one name; clears the open's O_NONBLOCK.
bool IsPlainFile(int fd, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
    FailWith(ERROR_ACCESS_DENIED);
    return false;
  }
  return ClearNonBlocking(fd);
}

// An exclusive lock on the whole file, owned by the open file description: the kernel drops it
// when the last descriptor of the open goes, also when the process is killed.
bool LockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (LocksUnsupported(errno)) return FlockWhole(fd);
    return FailLocked(errno);
  }
  return true;
}

}  // namespace

HANDLE LinuxServices::CreateFile(const char* name, DWORD access, DWORD, DWORD disposition,
                                 DWORD flags) {
  if (name == nullptr || *name == '\0') {
    FailWith(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition != CREATE_ALWAYS && disposition != OPEN_EXISTING) {
    FailWith(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int openFlags = OpenMode(access) | O_CLOEXEC;
  // Creating never follows a link at the name: a link planted there must not redirect the
  // truncation. Truncation waits until the read-only test below has passed.
  if (disposition == CREATE_ALWAYS) openFlags |= O_CREAT | O_NOFOLLOW;
  if (flags & FILE_FLAG_NO_BUFFERING) openFlags |= O_DIRECT;
  if (flags & FILE_FLAG_WRITE_THROUGH) openFlags |= O_DSYNC;
  const bool plainOnly = flags & (FILE_FLAG_PLAIN_FILE | FILE_FLAG_HELD_ALONE);
  const bool deviceOrFile = flags & FILE_FLAG_DEVICE_OR_FILE;
  // A FIFO at the name would block the open until a writer came; a link planted at the name
  // would hand the test (root's, often) a file its planter cannot open.
  if (plainOnly) openFlags |= O_NONBLOCK | O_NOFOLLOW;
  if (deviceOrFile) openFlags |= O_NONBLOCK;

  const std::optional<std::string> path = ToLinuxPath(name);
  if (!path) {
    FailWith(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (deviceOrFile) {
    // Looked at before the open, so that nothing else is ever opened; the open is looked at too.
    struct stat named {};
    if (::stat(path->c_str(), &named) != 0) {
      FailWithErrno(errno);
      return INVALID_HANDLE_VALUE;
    }
    if (!IsDeviceOrFile(named)) return INVALID_HANDLE_VALUE;
  }
  UniqueFd fd(::open(path->c_str(), openFlags, 0666));
  if (!fd.Valid()) {
    FailWithErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    FailWithErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  if (S_ISDIR(info.st_mode)) {
    FailWith(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (plainOnly && !IsPlainFile(fd.Get(), info)) return INVALID_HANDLE_VALUE;
  if (deviceOrFile && (!IsDeviceOrFile(info) || !ClearNonBlocking(fd.Get()))) {
    return INVALID_HANDLE_VALUE;
  }
  const bool writes = access & GENERIC_WRITE;
  // As Windows's read-only attribute does, this holds even for root.
  if (writes && S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    FailWith(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::optional<HeldFileClaim> claim;
  if (flags & FILE_FLAG_HELD_ALONE) {
    claim.emplace(info.st_dev, info.st_ino);
    // Before the truncation: a file another test holds keeps its contents.
    if (!LockWhole(fd.Get())) return INVALID_HANDLE_VALUE;
  }
  // An empty file is left alone: on ext4 a truncation to 0 makes the close start writeback of
  // all that was written since (auto_da_alloc), which costs a new file half its write speed.
  if (disposition == CREATE_ALWAYS && S_ISREG(info.st_mode) && info.st_size > 0 &&
      ::ftruncate(fd.Get(), 0) != 0) {
    FailWithErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  if (flags & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_RANDOM);
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(
      std::make_shared<FileObject>(std::move(fd), info.st_mode, std::move(claim)));
}

BOOL LinuxServices::ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read) {
  if (read != nullptr) *read = 0;
  const auto object = FileOf(file);
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  auto* bytes = static_cast<char*>(buffer);
  const int fd = object->Fd();
  DWORD done = 0;
  // A read that returns nothing is the end of the file: success with what was there.
  const int error = Transfer(
      *object, toRead, done,
      [&](DWORD from, std::int64_t at) { return ::pread(fd, bytes + from, toRead - from, at); },
      [&](DWORD from) { return ::read(fd, bytes + from, toRead - from); });
  if (read != nullptr) *read = done;
  return error == 0 ? TRUE : FailWithErrno(error);
}

BOOL LinuxServices::WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written) {
  if (written != nullptr) *written = 0;
  const auto object = FileOf(file);
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  const auto* bytes = static_cast<const char*>(buffer);
  const int fd = object->Fd();
  DWORD done = 0;
  const int error = Transfer(
      *object, toWrite, done,
      [&](DWORD from, std::int64_t at) { return ::pwrite(fd, bytes + from, toWrite - from, at); },
      [&](DWORD from) { return ::write(fd, bytes + from, toWrite - from); });
  if (written != nullptr) *written = done;
  if (error != 0) return FailWithErrno(error);
  // A write that takes nothing means the device has no room left.
  return done < toWrite ? FailWith(ERROR_DISK_FULL) : TRUE;
}

BOOL LinuxServices::SetFilePointerEx(HANDLE file, LARGE_INTEGER distance,
                                     LARGE_INTEGER* newPosition, DWORD method) {
  const auto object = FileOf(file);
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  int whence = SEEK_SET;
  if (method == FILE_CURRENT) {
    whence = SEEK_CUR;
  } else if (method == FILE_END) {
    whence = SEEK_END;
  } else if (method != FILE_BEGIN) {
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  if (object->Positional()) return SeekPositional(*object, distance.QuadPart, newPosition, method);
  if (whence == SEEK_SET && distance.QuadPart < 0) return FailWith(ERROR_NEGATIVE_SEEK);
  const off_t position = ::lseek(object->Fd(), distance.QuadPart, whence);
  if (position < 0) {
    return errno == EINVAL ? FailWith(ERROR_NEGATIVE_SEEK) : FailWithErrno(errno);
  }
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

BOOL LinuxServices::GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  const auto object = FileOf(file);
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  std::int64_t bytes = 0;
  if (!SizeOf(*object, bytes)) return FALSE;
  size->QuadPart = bytes;
  return TRUE;
}

BOOL LinuxServices::CloseHandle(HANDLE object) {
  return UnregisterHandle(object) ? TRUE : FailWith(ERROR_INVALID_HANDLE);
}

}  // namespace linux_host
