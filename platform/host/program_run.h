// Runs another program of the machine, such as systemctl, and waits for it.
#pragma once

#include <string>
#include <vector>

namespace linux_host {

// Runs command[0], found on PATH, with command as its arguments, without a shell, and waits for
// it. Returns its exit status, or -1 when it could not start or did not end by itself.
int RunProgram(const std::vector<std::string>& command);

// The path of the running program's file, or empty when it cannot be read.
std::string OwnProgramPath();

}  // namespace linux_host
