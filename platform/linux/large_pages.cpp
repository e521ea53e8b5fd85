#include "platform/linux/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>

namespace linux_host {

std::size_t LargePageSize() {
  static const std::size_t size = [] {
    std::size_t bytes = 0;
    std::ifstream("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> bytes;
    return bytes;
  }();
  return size;
}

void PreferLargePages(void* block, std::size_t size) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Advice only: a system without transparent huge pages refuses it, which changes nothing.
  ::madvise(block, (size + page - 1) / page * page, MADV_HUGEPAGE);
}

}  // namespace linux_host
