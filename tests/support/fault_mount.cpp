#include "fault_mount.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "file_contents.h"
#include "platform/linux/unique_fd.h"
#include "poll_until.h"

namespace disktest::testing {
namespace {

namespace fs = std::filesystem;
constexpr int MountWaitMs = 20000;
constexpr int EndWaitMs = 20000;

// Whether folder is the root of a file system other than its parent's.
bool IsMountPoint(const fs::path& folder) {
  struct stat self {
  }, parent{};
  if (::stat(folder.c_str(), &self) != 0) return false;
  if (::stat(folder.parent_path().c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev;
}

}  // namespace

FaultMount::FaultMount(const std::string& program, const fs::path& folder,
                       const std::vector<std::string>& options)
    : folder_(folder), log_(folder.string() + ".log") {
  const linux_host::UniqueFd device(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
  if (!device.Valid()) {
    problem_ = std::string("FUSE is not usable here: /dev/fuse: ") + std::strerror(errno);
    fuseMissing_ = true;
    return;
  }
  fs::create_directories(folder_);
  std::vector<std::string> args = {program, folder_.string()};
  args.insert(args.end(), options.begin(), options.end());
  try {
    helper_ = std::make_unique<BackgroundProcess>(args, fs::path{}, log_);
  } catch (const std::runtime_error&) {
    problem_ = "fork failed";
    return;
  }
  // The mount stands once the folder has a device of its own; the helper gives up by ending.
  PollUntil([&] { return IsMountPoint(folder_) || !helper_->Running(); }, MountWaitMs, 5);
  if (!IsMountPoint(folder_)) {
    problem_ = helper_->Running()
                   ? "the fault file system did not come up in time: " + FileContents(log_)
                   : "the fault file system could not be mounted (no rights?): " +
                         FileContents(log_);
    return;
  }
  mounted_ = true;
}

std::string FaultMount::Log() const { return FileContents(log_); }

FaultMount::~FaultMount() {
  if (helper_ != nullptr && helper_->Running()) {
    // The helper unmounts on SIGTERM; its auto_unmount covers a helper that is killed.
    helper_->Signal(SIGTERM);
    helper_->WaitForExit(EndWaitMs);
  }
  // A mount left behind by a helper that could not unmount: lazily, so no test hangs on it.
  if (IsMountPoint(folder_)) {
    const pid_t unmounter = ::fork();
    if (unmounter == 0) {
      ::execlp("fusermount3", "fusermount3", "-u", "-z", folder_.c_str(), nullptr);
      ::_exit(127);
    }
    if (unmounter > 0) ::waitpid(unmounter, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove(log_, ignored);
}

}  // namespace disktest::testing
