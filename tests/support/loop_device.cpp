/*
 * Attaches an image by running losetup and keeps the device path it prints. A non-empty path is
 * the sign of success, on which the detaching in the destructor depends.
 */
#include "loop_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "process_runner.h"

namespace disktest::testing {
namespace {

std::string Losetup() {
  // The first path that this user may execute wins; an empty result means none.
  for (const char* path : {"/usr/sbin/losetup", "/sbin/losetup", "/usr/bin/losetup"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

LoopDevice::LoopDevice(const std::filesystem::path& image, LoopCaching caching) {
  const std::string losetup = Losetup();
  if (losetup.empty()) {
    problem_ = "losetup is not installed";
    loopMissing_ = true;
    return;
  }
  // Opened only as a probe, so that missing loop support or rights are told apart from a losetup
  // failure, which leaves loopMissing_ false.
  if (const linux_host::UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
      !control.Valid()) {
    problem_ = std::string("no loop devices here: /dev/loop-control: ") + std::strerror(errno);
    loopMissing_ = true;
    return;
  }
  std::vector<std::string> args = {losetup, "--find", "--show"};
  if (caching == LoopCaching::Direct) args.emplace_back("--direct-io=on");
  args.push_back(std::filesystem::absolute(image).string());
  const ProcessResult result = RunProcess(args, {}, 30000);
  // losetup ends its output with a newline, which would otherwise become part of the path.
  const std::string device = Trimmed(result.out);
  if (result.exitCode != 0 || !device.starts_with("/dev/loop")) {
    problem_ = "losetup --find --show failed (" + std::to_string(result.exitCode) +
               "): " + Trimmed(result.err);
    return;
  }
  // Set only here, so every earlier return leaves the object unattached.
  path_ = device;
}

LoopDevice::~LoopDevice() {
  if (Attached()) RunProcess({Losetup(), "--detach", path_}, {}, 30000);
}

std::string LoopDevice::Name() const {
  // Cuts off the leading "/dev/": "/dev/loop7" gives "loop7".
  return path_.empty() ? std::string() : path_.substr(std::string("/dev/").size());
}

}  // namespace disktest::testing
