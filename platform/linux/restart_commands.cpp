#include "platform/linux/restart_commands.h"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <string_view>

extern char** environ;

namespace linux_host {
namespace {

// The first executable file called name in the folders of searchPath, or "".
std::string Find(std::string_view searchPath, std::string_view name) {
  while (true) {
    const std::size_t end = searchPath.find(':');
    const std::string_view folder = searchPath.substr(0, end);
    if (!folder.empty()) {
      std::string path = std::string(folder) + "/" + std::string(name);
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
    if (end == std::string_view::npos) return {};
    searchPath.remove_prefix(end + 1);
  }
}

// Starts command, looked up in searchPath, without a shell and without waiting for it.
bool Start(const std::string& searchPath, const char* const* command) {
  const std::string path = Find(searchPath, command[0]);
  if (path.empty()) return false;
  pid_t pid = 0;
  return ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, const_cast<char* const*>(command),
                       environ) == 0;
}

}  // namespace

bool StartRestartCommand(const std::string& searchPath, const char* systemdMarker) {
  static constexpr const char* systemctl[] = {"systemctl", "reboot", nullptr};
  static constexpr const char* shutdown[] = {"shutdown", "-r", "now", nullptr};
  const bool systemdRuns = ::access(systemdMarker, F_OK) == 0;
  if (systemdRuns && Start(searchPath, systemctl)) return true;
  return Start(searchPath, shutdown);
}

}  // namespace linux_host
