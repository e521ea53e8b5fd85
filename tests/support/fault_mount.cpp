#include "fault_mount.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "file_contents.h"
#include "platform/linux/unique_fd.h"

namespace disktest::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto MountWait = std::chrono::seconds(20);
constexpr auto EndWait = std::chrono::seconds(20);

// Whether folder is the root of a file system other than its parent's.
bool IsMountPoint(const fs::path& folder) {
  struct stat self {
  }, parent{};
  if (::stat(folder.c_str(), &self) != 0) return false;
  if (::stat(folder.parent_path().c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev;
}

// Whether the helper has ended; reaps it when it has.
bool Ended(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

FaultMount::FaultMount(const std::string& program, const fs::path& folder,
                       const std::vector<std::string>& options)
    : folder_(folder), log_(folder.string() + ".log") {
  const linux_host::UniqueFd device(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
  if (!device.Valid()) {
    problem_ = std::string("FUSE is not usable here: /dev/fuse: ") + std::strerror(errno);
    return;
  }
  fs::create_directories(folder_);
  std::vector<std::string> args = {program, folder_.string()};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) {
    problem_ = "fork failed";
    return;
  }
  if (pid_ == 0) {
    const int output = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The mount stands once the folder has a device of its own; the helper gives up by ending.
  const auto deadline = Clock::now() + MountWait;
  while (!IsMountPoint(folder_)) {
    if (Ended(pid_)) {
      pid_ = -1;
      problem_ = "the fault file system could not be mounted (no rights?): " + FileContents(log_);
      return;
    }
    if (Clock::now() > deadline) {
      problem_ = "the fault file system did not come up in time: " + FileContents(log_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  mounted_ = true;
}

FaultMount::~FaultMount() {
  if (pid_ > 0) {
    // The helper unmounts on SIGTERM; its auto_unmount covers a helper that is killed.
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + EndWait;
    while (!Ended(pid_)) {
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
