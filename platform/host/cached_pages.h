// A file's way from the medium into the program: whether it can be read past the page cache,
// and its cached pages written back and dropped so that a read through the cache reaches the
// medium.
#pragma once

namespace linux_host {

// Whether path opens for unbuffered (O_DIRECT) reads; a FUSE mount without direct_io, tmpfs
// and some others refuse it.
bool TakesUnbufferedReads(const char* path);

// Writes path's data back to the medium and asks the kernel to drop its cached pages. False
// when the file could not be opened or synced; the kernel may keep pages that are in use.
bool DropCachedPages(const char* path);

}  // namespace linux_host
