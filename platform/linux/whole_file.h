// The small files the tool reads whole: opened safely, and the rest of one read into memory.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/linux/unique_fd.h"
#include "platform/result.h"

namespace linux_host {

// name in folderFd (or AT_FDCWD) opened with flags, without following a link and without
// blocking on a FIFO; only a regular file (else the error of EINVAL). info is what it is.
platform::Result<UniqueFd> OpenRegular(int folderFd, const std::string& name, int flags,
                                       struct stat& info);

// Up to size bytes from fd's position on, fewer where the file ends first.
platform::Result<std::string> ReadToEnd(int fd, std::size_t size);

}  // namespace linux_host
