// Starts the machine's restart commands as the restart unit does, but only ever from the folder
// of fake commands that argv[1] names, which must also be the whole of PATH: nothing it starts
// can reach the real commands. argv[2] stands for the folder that says systemd runs. Exits 0
// when a command started, 1 when none did, 2 on wrong use.
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/linux/restart_commands.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: restart_command_runner FAKE_FOLDER SYSTEMD_MARKER\n";
    return 2;
  }
  const std::string fakes = argv[1];
  const char* path = std::getenv("PATH");
  if (fakes.empty() || fakes.front() != '/' || fakes.find(':') != std::string::npos ||
      path == nullptr || fakes != path) {
    std::cerr << "restart_command_runner: PATH must be the one folder of fake commands\n";
    return 2;
  }
  return linux_host::StartRestartCommand(fakes, argv[2]) ? 0 : 1;
}
