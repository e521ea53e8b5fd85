// How the probe opens its target: the one door through which it reaches a device for writing.
#pragma once

#include <string>

#include "platform/device_use.h"
#include "platform/host.h"

namespace disktest::cli {

// The target name for reading and writing: a whole block device that nothing holds (mounted,
// swap, built on, open elsewhere, the root file system's: refused, named in the refusal), kept
// exclusively while it is open; or a regular image file.
platform::Result<platform::File, platform::DeviceRefusal> OpenProbeTarget(
    platform::Host& host, const std::string& name, const platform::OpenOptions& options);

// Whether the open failed only because the target takes no unbuffered I/O.
bool RefusesUnbuffered(const platform::DeviceRefusal& refusal);

}  // namespace disktest::cli
