#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/host/disk_arrivals.h"

namespace linux_host {
namespace {

// udev keeps its control socket here while its daemon runs. Without the daemon, libudev's
// "udev" source hears nothing: the kernel's own events are all there is.
constexpr const char* udevControl = "/run/udev/control";
constexpr const char* sysBlock = "/sys/block";
// Room for the events of many disks at once (a hub of card readers plugged in): an event that
// finds the socket full is lost, and its disk never tested.
constexpr int receiveBufferBytes = 16 << 20;

struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPointer = std::unique_ptr<T, UdevDeleter>;

std::string_view TextOr(const char* text) { return text != nullptr ? text : ""; }

class UdevDiskArrivals : public DiskArrivals {
 public:
  UdevDiskArrivals(UdevPointer<udev> context, UdevPointer<udev_monitor> monitor)
      : context_(std::move(context)), monitor_(std::move(monitor)) {}

  std::optional<DiskChange> Next(std::chrono::milliseconds wait) override {
    pollfd ready{udev_monitor_get_fd(monitor_.get()), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
    const UdevPointer<udev_device> device(udev_monitor_receive_device(monitor_.get()));
    if (!device || TextOr(udev_device_get_devtype(device.get())) != "disk") return std::nullopt;
    const std::string name(TextOr(udev_device_get_sysname(device.get())));
    const std::string_view action = TextOr(udev_device_get_action(device.get()));
    DiskChange change{DiskChange::Kind::Gone, {}};
    change.disk.name = name;
    change.disk.path = "/dev/" + name;
    if (action == "remove") return change;
    // The facts as they are now: a card reader tells "change" both when a card goes in and when
    // it comes out, and only its size tells which.
    std::optional<DiskFacts> facts = DiskFactsOf(sysBlock, name);
    if (!facts || facts->bytes == 0) return change;
    return DiskChange{DiskChange::Kind::Appeared, std::move(*facts)};
  }

 private:
  UdevPointer<udev> context_;
  UdevPointer<udev_monitor> monitor_;
};

}  // namespace

std::variant<std::unique_ptr<DiskArrivals>, std::string> WatchDiskArrivals() {
  UdevPointer<udev> context(udev_new());
  if (!context) return std::string("libudev could not start: ") + std::strerror(errno);
  const char* const source = ::access(udevControl, F_OK) == 0 ? "udev" : "kernel";
  UdevPointer<udev_monitor> monitor(udev_monitor_new_from_netlink(context.get(), source));
  if (!monitor) {
    return std::string("the kernel's device events cannot be heard: ") + std::strerror(errno);
  }
  // Without the right to a larger buffer the kernel's default serves.
  udev_monitor_set_receive_buffer_size(monitor.get(), receiveBufferBytes);
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "block", "disk") < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    return std::string("the kernel's device events cannot be heard: ") + std::strerror(errno);
  }
  return std::make_unique<UdevDiskArrivals>(std::move(context), std::move(monitor));
}

}  // namespace linux_host
