// Opening a block device for a whole-device test: only when nothing holds it, and exclusively.
#pragma once

#include <string>

#include "platform/device_use.h"
#include "platform/host/device_listing.h"
#include "platform/linux/device_use.h"
#include "platform/open_file.h"

namespace linux_host {

// The block device that name (device_names.h, read in devices) leads to, opened with O_EXCL for
// as long as the file is open, so that nothing mounts or claims it meanwhile. Refused, with
// nothing opened, when it is no block device or UseOf (read in places) names what holds it;
// refused as OpenElsewhere when the kernel refuses the exclusive open.
platform::Result<platform::File, platform::DeviceRefusal> OpenDeviceNamed(
    const DeviceFolders& devices, const UsePlaces& places, const std::string& name,
    const platform::DeviceOpening& opening);

}  // namespace linux_host
