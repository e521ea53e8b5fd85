#include "services.h"

#include <atomic>

#include "linux_services.h"

namespace win {
namespace {

std::atomic<Services*> installed{nullptr};

Services& RealServices() {
  static LinuxServices real;
  return real;
}

}  // namespace

Services& ActiveServices() {
  Services* services = installed.load();
  return services != nullptr ? *services : RealServices();
}

ScopedServices::ScopedServices(Services& services) : previous_(installed.exchange(&services)) {}

ScopedServices::~ScopedServices() { installed.store(previous_); }

}  // namespace win
