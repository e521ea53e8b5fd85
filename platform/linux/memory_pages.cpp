// Large pages for big data blocks: a block backed by them takes a few page faults when it is
// first touched instead of one per page, and fewer address translations while it is used.
#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>

namespace platform {

std::size_t PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

std::size_t LargePageSize() {
  static const std::size_t size = [] {
    std::size_t bytes = 0;
    std::ifstream("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> bytes;
    return bytes;
  }();
  return size;
}

void PreferLargePages(void* block, std::size_t size) {
  const std::size_t page = PageSize();
  // Advice only: a system without transparent huge pages refuses it, which changes nothing.
  ::madvise(block, (size + page - 1) / page * page, MADV_HUGEPAGE);
}

}  // namespace platform
