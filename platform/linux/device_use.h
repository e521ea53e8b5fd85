// What holds a block device, read from the kernel's sysfs tree and its mount and swap lists
// without opening the device.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/device_use.h"
#include "platform/host/machine_places.h"

namespace linux_host {

// Where the kernel tells what holds its devices.
struct UsePlaces {
  std::filesystem::path sysBlock;  // /sys/block
  std::filesystem::path proc;      // /proc: self/mountinfo and swaps
  // /sys/dev/block: each device's folder by its number, so that only the devices a check is
  // about are looked at; empty, or a number it lacks: every device of sysBlock is listed.
  std::filesystem::path devBlock = {};
};

// The places places names, the machine's own where it names none.
UsePlaces UsePlacesOf(const platform::MachinePlaces& places);

// Why the block device numbered number ("major:minor"), which the test names device, may not be
// opened as opening asks; none when nothing holds it. A whole device is held through any of its
// partitions. The root file system's device (and every device it is built on) is looked for
// only when writing; a device the sysfs tree does not know is held by nothing it can name.
std::optional<platform::DeviceRefusal> UseOf(const UsePlaces& places, const std::string& device,
                                             const std::string& number,
                                             const platform::DeviceOpening& opening);

// A path as the kernel writes it in its mount and swap lists: "\040" for a space, and so on.
std::string KernelUnescaped(const std::string& text);

}  // namespace linux_host
