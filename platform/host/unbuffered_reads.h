// Whether a file can be read past the page cache.
#pragma once

namespace linux_host {

// Whether path opens for unbuffered (O_DIRECT) reads; a FUSE mount without direct_io, tmpfs
// and some others refuse it.
bool TakesUnbufferedReads(const char* path);

}  // namespace linux_host
