// disktest-cli drives: what "\\.\PHYSICALDRIVEn", "\\.\NAME" and each drive letter name on this
// machine, with sizes and the size a test would measure, so an operator can check a target
// before a test. Reads sizes only: it opens no device.
#pragma once

#include <ostream>

#include "platform/host.h"
#include "platform/host/device_listing.h"

namespace disktest::cli {

// Writes the listing of the names read in devices to out, as text or as JSON (the same names
// with their sizes as numbers), with the volumes' sizes that host gives; returns the exit
// status (0).
int RunDrivesCommand(std::ostream& out, bool json, platform::Host& host,
                     const linux_host::DeviceFolders& devices);

}  // namespace disktest::cli
