// Writing a file back to its medium and dropping its pages from the page cache.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/linux/fd_file.h"

namespace linux_host {

using platform::CachedPages;

namespace {

// The file is mapped and looked at this much at a time, so a large file needs no large table.
constexpr std::int64_t windowBytes = std::int64_t{1} << 30;

// An mmap'd window that is unmapped when its owner goes.
class MappedWindow {
 public:
  MappedWindow(int fd, std::int64_t offset, std::size_t bytes)
      : bytes_(bytes),
        address_(::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset))) {}
  ~MappedWindow() {
    if (address_ != MAP_FAILED) ::munmap(address_, bytes_);
  }
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;
  void* Address() const { return address_ == MAP_FAILED ? nullptr : address_; }

 private:
  std::size_t bytes_;
  void* address_;
};

// Whether any page of the file's first size bytes is in the page cache; true when it cannot
// be told.
bool AnyPageCached(int fd, std::int64_t size) {
  const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident;
  for (std::int64_t offset = 0; offset < size; offset += windowBytes) {
    const auto bytes = static_cast<std::size_t>(std::min(windowBytes, size - offset));
    const MappedWindow window(fd, offset, bytes);
    if (window.Address() == nullptr) return true;
    resident.assign((bytes + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page),
                    0);
    if (::mincore(window.Address(), bytes, resident.data()) != 0) return true;
    if (std::any_of(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; })) {
      return true;
    }
  }
  return false;
}

bool InMemoryFileSystem(int fd) {
  struct statfs facts {};
  if (::fstatfs(fd, &facts) != 0) return false;
  return facts.f_type == TMPFS_MAGIC || facts.f_type == RAMFS_MAGIC;
}

}  // namespace

CachedPages FdFile::DropCachedPages() {
  const int fd = fd_.Get();
  if (InMemoryFileSystem(fd)) return CachedPages::MemoryFileSystem;
  // Dirty pages cannot be dropped: they are written back first.
  if (!Flush()) return CachedPages::Kept;
  if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) return CachedPages::Kept;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return CachedPages::Kept;
  // A block device's pages belong to the device, which is not mapped here: the advice is all.
  if (!S_ISREG(info.st_mode)) return CachedPages::Dropped;
  return AnyPageCached(fd, info.st_size) ? CachedPages::Kept : CachedPages::Dropped;
}

}  // namespace linux_host
