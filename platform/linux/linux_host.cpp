/*
 * Answers open requests by passing them on, with the device folders derived from places_, to the
 * shared opening functions. What may be opened is decided here: check files and trace logs admit
 * plain files only, while targets admit a device or a file. OpenDevice takes a separate route,
 * which also needs the use places and reports failure as a DeviceRefusal.
 */
#include "platform/linux/linux_host.h"

#include "platform/host/machine_host.h"
#include "platform/instance_posts.h"
#include "platform/linux/device_opening.h"
#include "platform/linux/file_opening.h"

namespace linux_host {

using Only = FileOpening::Only;

platform::Result<platform::File> LinuxHost::OpenCheckFile(const std::string& path,
                                                          platform::CheckFileOpening how,
                                                          const platform::OpenOptions& options) {
  // Only CreateOrTruncate turns the second field on; any other value of how leaves it false, as
  // for a trace log.
  return OpenNamed(Devices(), path,
                   {Only::PlainFile, how == platform::CheckFileOpening::CreateOrTruncate, true,
                    options});
}

platform::Result<platform::File> LinuxHost::OpenTraceLog(const std::string& path) {
  return OpenNamed(Devices(), path, {Only::PlainFile, false, false, {}});
}

platform::Result<platform::File> LinuxHost::OpenTarget(const std::string& name,
                                                       const platform::OpenOptions& options) {
  return OpenNamed(Devices(), name, {Only::DeviceOrFile, false, false, options});
}

platform::Result<platform::File, platform::DeviceRefusal> LinuxHost::OpenDevice(
    const std::string& name, const platform::DeviceOpening& opening) {
  return OpenDeviceNamed(Devices(), UsePlacesOf(places_), name, opening);
}

DeviceFolders LinuxHost::Devices() const { return DeviceFoldersOf(places_); }

bool LinuxHost::MayRestartMachine() { return HoldsShutdownCapability(); }

std::vector<std::string> LinuxHost::InstancePostsFolders() {
  // An empty list means "not overridden", so a host cannot be told to use no folders at all.
  return places_.postsFolders.empty() ? platform::MachinePostsFolders() : places_.postsFolders;
}

}  // namespace linux_host

namespace platform {

std::shared_ptr<Host> MachineHost() { return std::make_shared<linux_host::LinuxHost>(); }

}  // namespace platform
