/*
 * Rewrites the `\\.\` prefix to `/dev/`, so `\\.\sda` gives `/dev/sda`; other names pass
 * unchanged.
 */
#include "device_names.h"

namespace win {

std::string ToLinuxPath(const std::string& name) {
  constexpr std::string_view deviceNamespace = "\\\\.\\";
  if (name.starts_with(deviceNamespace)) {
    return "/dev/" + name.substr(deviceNamespace.size());
  }
  return name;
}

}  // namespace win
