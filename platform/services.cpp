#include "platform/services.h"

#include <atomic>
#include <memory>

#include "platform/linux/linux_services.h"

namespace win {

using linux_host::LinuxServices;

namespace {

std::atomic<Services*> installed{nullptr};

// Never destroyed: a detached worker may still call it while the process exits.
Services& RealServices() {
  static auto* real = std::make_unique<LinuxServices>().release();
  return *real;
}

}  // namespace

Services& ActiveServices() {
  Services* services = installed.load();
  return services != nullptr ? *services : RealServices();
}

ScopedServices::ScopedServices(Services& services) : previous_(installed.exchange(&services)) {}

ScopedServices::~ScopedServices() { installed.store(previous_); }

}  // namespace win
