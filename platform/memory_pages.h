// The machine's memory pages, for data blocks that unbuffered transfers and large pages need
// aligned.
#pragma once

#include <cstddef>

namespace platform {

// Bytes of one memory page.
std::size_t PageSize();

// The size of the machine's large pages in bytes (2 MiB on x86-64), or 0 where it has none.
std::size_t LargePageSize();

// Asks the system to back [block, block + size) with large pages; block must be page-aligned.
// Where the system cannot, nothing changes.
void PreferLargePages(void* block, std::size_t size);

}  // namespace platform
