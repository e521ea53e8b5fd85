/*
 * Tells whether a path can be opened for unbuffered reads, and drops a file's pages from the
 * cache, with any failure answered as false.
 */
#include "platform/host/cached_pages.h"

#include <fcntl.h>

#include "platform/linux/unique_fd.h"

namespace linux_host {

bool TakesUnbufferedReads(const char* path) {
  return UniqueFd(::open(path, O_RDONLY | O_DIRECT | O_CLOEXEC)).Valid();
}

bool DropCachedPages(const char* path) {
  const UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC));
  // Written back first, because the advice that follows does not drop dirty pages.
  if (!file.Valid() || ::fdatasync(file.Get()) != 0) return false;
  return ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_DONTNEED) == 0;
}

}  // namespace linux_host
