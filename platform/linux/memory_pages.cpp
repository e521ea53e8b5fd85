#include "platform/memory_pages.h"

#include <unistd.h>

#include "platform/linux/large_pages.h"

namespace win {

void GetSystemInfo(SYSTEM_INFO* info) {
  info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
}

std::size_t GetLargePageMinimum() { return linux_host::LargePageSize(); }

void PreferLargePages(void* block, std::size_t size) { linux_host::PreferLargePages(block, size); }

}  // namespace win
