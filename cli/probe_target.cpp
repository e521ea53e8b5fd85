#include "cli/probe_target.h"

namespace disktest::cli {

using platform::DeviceRefusal;
using platform::DeviceRefusalKind;

platform::Result<platform::File, DeviceRefusal> OpenProbeTarget(
    platform::Host& host, const std::string& name, const platform::OpenOptions& options) {
  auto device = host.OpenDevice(name, {options, true, true});
  if (device || device.Error().kind != DeviceRefusalKind::NotABlockDevice) return device;
  // An image file: only a block device can be held by a file system or another device.
  auto image = host.OpenTarget(name, options);
  if (!image) return DeviceRefusal{DeviceRefusalKind::OpenFailed, name, {}, {}, image.Error()};
  return std::move(*image);
}

bool RefusesUnbuffered(const DeviceRefusal& refusal) {
  return refusal.kind == DeviceRefusalKind::OpenFailed &&
         refusal.error.kind == platform::ErrorKind::BadParameter;
}

}  // namespace disktest::cli
