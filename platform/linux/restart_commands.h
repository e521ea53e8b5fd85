// The commands that restart the machine gracefully through its init system. The choice and the
// start are kept apart from the restart unit so that tests can run them against fake commands:
// the commands are looked up only in the folders the caller names.
#pragma once

#include <string>

namespace linux_host {

// Starts `systemctl reboot` when systemd runs the machine (systemdMarker exists) and the
// command starts, else `shutdown -r now`; each looked up in the folders of searchPath (as PATH
// lists them), started without a shell and not waited for. False when neither started.
bool StartRestartCommand(const std::string& searchPath, const char* systemdMarker);

// The folder whose presence says that systemd runs the machine (the test that sd_booted makes).
inline constexpr const char* SystemdMarker = "/run/systemd/system";

}  // namespace linux_host
