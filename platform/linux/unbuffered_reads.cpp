/*
 * Tests whether a path opens for reading with O_DIRECT; any failure counts as no.
 */
#include "platform/host/unbuffered_reads.h"

#include <fcntl.h>

#include "platform/linux/unique_fd.h"

namespace linux_host {

bool TakesUnbufferedReads(const char* path) {
  return UniqueFd(::open(path, O_RDONLY | O_DIRECT | O_CLOEXEC)).Valid();
}

}  // namespace linux_host
