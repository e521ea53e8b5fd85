// The rest of an open file read into memory, for the small files the tool reads whole.
#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

namespace linux_host {

// Up to size bytes from fd's position on, fewer where the file ends first.
platform::Result<std::string> ReadToEnd(int fd, std::size_t size);

}  // namespace linux_host
