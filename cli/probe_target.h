// How the probe opens its target: the one door through which it reaches a device for writing.
#pragma once

#include <string>

#include "platform/host.h"

namespace disktest::cli {

// The target name (a block device, or a regular image file) for reading and writing.
platform::Result<platform::File> OpenProbeTarget(platform::Host& host, const std::string& name,
                                                 const platform::OpenOptions& options);

}  // namespace disktest::cli
