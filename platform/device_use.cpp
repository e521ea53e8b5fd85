/*
 * Words a refusal as one line chosen by its kind. Kinds with a known cause return from the switch,
 * while a failed open leaves it and gets the error's own words.
 */
#include "platform/device_use.h"

namespace platform {

std::string RefusalText(const DeviceRefusal& refusal) {
  const std::string& device = refusal.device;
  switch (refusal.kind) {
    case DeviceRefusalKind::NotABlockDevice: return device + " is not a block device";
    case DeviceRefusalKind::Partition:
      return device + " is a partition of " + refusal.holder + ": a whole device is needed";
    case DeviceRefusalKind::RootFileSystem:
      return device + " holds the root file system (on " + refusal.holder +
             "): it is never written to";
    // Here holder is the mounted device and part its mount point; for PartOfDevice, part is the
    // piece in use and holder what is built on it.
    case DeviceRefusalKind::Mounted:
      return device + " is in use: " + refusal.holder + " is mounted on " + refusal.part;
    case DeviceRefusalKind::Swap:
      return device + " is in use: " + refusal.holder + " is swap space";
    case DeviceRefusalKind::PartOfDevice:
      return device + " is in use: " + refusal.part + " is part of " + refusal.holder;
    case DeviceRefusalKind::OpenElsewhere:
      return device + " is in use: another program holds it open exclusively";
    case DeviceRefusalKind::OpenFailed: break;
  }
  // Trailing line breaks are cut from this text, since the result must stay one line.
  std::string why = KindText(refusal.error.kind);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  return device + " could not be opened: " + why;
}

}  // namespace platform
