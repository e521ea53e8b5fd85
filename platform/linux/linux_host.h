// The machine's own services on Linux. Every member may be overridden by a test's subclass.
#pragma once

#include <utility>

#include "platform/host.h"
#include "platform/host/device_listing.h"
#include "platform/host/machine_places.h"

namespace linux_host {

class LinuxHost : public platform::Host {
 public:
  // The machine's own places where places leaves them empty.
  explicit LinuxHost(platform::MachinePlaces places = {}) : places_(std::move(places)) {}

  platform::Result<platform::File> OpenCheckFile(const std::string& path,
                                                 platform::CheckFileOpening how,
                                                 const platform::OpenOptions& options) override;
  platform::Result<platform::File> OpenTraceLog(const std::string& path) override;
  platform::Result<platform::File> OpenTarget(const std::string& name,
                                              const platform::OpenOptions& options) override;
  platform::Result<platform::File, platform::DeviceRefusal> OpenDevice(
      const std::string& name, const platform::DeviceOpening& opening) override;
  platform::Result<platform::FolderSpace> SpaceOf(const std::string& folder) override;
  std::uint32_t Tick() override;
  bool MayRestartMachine() override;
  std::vector<std::string> InstancePostsFolders() override;
  // Where this host reads device names and drive letters.
  DeviceFolders Devices() const;

 private:
  platform::MachinePlaces places_;
};

// Whether this process holds CAP_SYS_BOOT in its effective set.
bool HoldsShutdownCapability();

}  // namespace linux_host
