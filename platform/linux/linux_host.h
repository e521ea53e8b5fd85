// The machine's own services on Linux. Every member may be overridden by a test's subclass.
#pragma once

#include "platform/host.h"

namespace linux_host {

class LinuxHost : public platform::Host {
 public:
  platform::Result<platform::File> OpenCheckFile(const std::string& path,
                                                 platform::CheckFileOpening how,
                                                 const platform::OpenOptions& options) override;
  platform::Result<platform::File> OpenTraceLog(const std::string& path) override;
  platform::Result<platform::File> OpenTarget(const std::string& name,
                                              const platform::OpenOptions& options) override;
  platform::Result<platform::FolderSpace> SpaceOf(const std::string& folder) override;
  std::uint32_t Tick() override;
  bool MayRestartMachine() override;
};

// Whether this process holds CAP_SYS_BOOT in its effective set.
bool HoldsShutdownCapability();

}  // namespace linux_host
