// Large pages for big data blocks: a block backed by them takes a few page faults when it is
// first touched instead of one per page, and fewer address translations while it is used.
#pragma once

#include <cstddef>

namespace linux_host {

// The size of the machine's large pages in bytes (2 MiB on x86-64), or 0 where it has none.
std::size_t LargePageSize();

// Asks the system to back [block, block + size) with large pages; block must be page-aligned.
// Where the system cannot, nothing changes.
void PreferLargePages(void* block, std::size_t size);

}  // namespace linux_host
