// The machine's memory pages, for data blocks that unbuffered transfers and large pages need
// aligned.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace win {

struct SYSTEM_INFO {
  DWORD dwPageSize = 0;  // bytes of one page; the only field the tool reads
};

// Fills in the page size, as Windows does.
void GetSystemInfo(SYSTEM_INFO* info);

// The size of the machine's large pages in bytes (2 MiB on x86-64), or 0 where it has none, as
// Windows does.
std::size_t GetLargePageMinimum();

// Asks the system to back [block, block + size) with large pages; block must be page-aligned.
// Where the system cannot, nothing changes. The layer's own: Windows takes large pages only when
// the memory is reserved.
void PreferLargePages(void* block, std::size_t size);

}  // namespace win
