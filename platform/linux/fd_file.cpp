#include "platform/linux/fd_file.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/uring_queue.h"
#include "platform/thread_queue.h"

namespace linux_host {

using platform::ErrorKind;
using platform::ErrorOfErrno;
using platform::SystemError;

namespace {

// Moves up to count bytes with move(done so far), retrying interrupted calls; a call that moves
// nothing ends early. done gets what was moved. Returns 0, or the errno of the call that failed.
template <class Move>
int Transfer(std::size_t count, std::size_t& done, Move move) {
  while (done < count) {
    const ssize_t moved = move(done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (moved == 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return 0;
}

}  // namespace

platform::Result<std::size_t, platform::ReadFailure> FdFile::ReadAt(std::int64_t offset,
                                                                    std::span<std::byte> bytes) {
  if (offset < 0) return platform::ReadFailure{SystemError{ErrorKind::NegativeOffset}, 0};
  std::size_t done = 0;
  // A read that returns nothing is the end of the file: success with what was there.
  const int error = Transfer(bytes.size(), done, [&](std::size_t from) {
    return ::pread(fd_.Get(), bytes.data() + from, bytes.size() - from,
                   offset + static_cast<std::int64_t>(from));
  });
  if (error != 0) return platform::ReadFailure{ErrorOfErrno(error), done};
  return done;
}

platform::Status FdFile::WriteAt(std::int64_t offset, std::span<const std::byte> bytes) {
  if (offset < 0) return SystemError{ErrorKind::NegativeOffset};
  std::size_t done = 0;
  const int error = Transfer(bytes.size(), done, [&](std::size_t from) {
    return ::pwrite(fd_.Get(), bytes.data() + from, bytes.size() - from,
                    offset + static_cast<std::int64_t>(from));
  });
  if (error != 0) return ErrorOfErrno(error);
  // A write that takes nothing means the device has no room left.
  if (done < bytes.size()) return SystemError{ErrorKind::DiskFull};
  return platform::Done{};
}

platform::Result<std::int64_t> FdFile::Size() {
  if (S_ISBLK(mode_)) {
    std::uint64_t bytes = 0;
    if (::ioctl(fd_.Get(), BLKGETSIZE64, &bytes) != 0) return ErrorOfErrno(errno);
    return static_cast<std::int64_t>(bytes);
  }
  struct stat info {};
  if (::fstat(fd_.Get(), &info) != 0) return ErrorOfErrno(errno);
  return static_cast<std::int64_t>(info.st_size);
}

platform::Status FdFile::Flush() {
  while (::fdatasync(fd_.Get()) != 0) {
    if (errno != EINTR) return ErrorOfErrno(errno);
  }
  return platform::Done{};
}

platform::Result<platform::DiskGeometry> FdFile::Geometry() {
  if (!S_ISBLK(mode_)) return SystemError{ErrorKind::NotForThisObject};
  std::uint64_t bytes = 0;
  int sectorSize = 0;
  if (::ioctl(fd_.Get(), BLKGETSIZE64, &bytes) != 0 ||
      ::ioctl(fd_.Get(), BLKSSZGET, &sectorSize) != 0) {
    return ErrorOfErrno(errno);
  }
  if (sectorSize <= 0) return SystemError{ErrorKind::NotForThisObject};
  return platform::GeometryForSize(bytes, static_cast<std::uint32_t>(sectorSize));
}

std::unique_ptr<platform::IoQueue> FdFile::Queue(std::vector<std::span<std::byte>> buffers,
                                                 platform::QueueUse use) {
  if (buffers.size() > 1) {
    struct stat facts{};
    // A file system makes each write that grows a file wait for the one before: through the
    // ring they would only wake each other.
    if (use == platform::QueueUse::Appending && ::fstat(fd_.Get(), &facts) == 0 &&
        S_ISREG(facts.st_mode)) {
      if (auto queue = platform::ThreadQueue::Create(*this, buffers)) return queue;
    } else if (auto queue = UringQueue::Create(fd_.Get(), *this, buffers)) {
      return queue;
    }
  }
  return OpenFile::Queue(std::move(buffers), use);
}

}  // namespace linux_host
