// Opening a file or device by its name (device_names.h), always for reading and writing.
#pragma once

#include <string>

#include "platform/host/device_listing.h"
#include "platform/open_file.h"
#include "platform/open_options.h"

namespace linux_host {

// What is opened and how.
struct FileOpening {
  enum class Only {
    Anything,      // anything but a folder
    PlainFile,     // a regular file with one link, never through a link at the name
    DeviceOrFile,  // a block device or a regular file; nothing else is opened at all
  };
  Only only = Only::Anything;
  bool create = false;      // create, or truncate what is there; never through a link
  bool heldAlone = false;   // a plain file locked for this open alone (host.h's check file)
  platform::OpenOptions options;
};

// name's file or device, its device name read in devices.
platform::Result<platform::File> OpenNamed(const DeviceFolders& devices, const std::string& name,
                                           const FileOpening& opening);

}  // namespace linux_host
