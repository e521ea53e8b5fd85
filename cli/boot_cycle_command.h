// disktest-cli boot-cycle: sets a folder up to run the unattended cycle at every boot (a systemd
// unit) or the window program at every login (an XDG autostart entry), and takes it away again.
#pragma once

#include <ostream>

#include "cli/cli_options.h"

namespace disktest::cli {

// Writes (or with --remove deletes) the boot files of the folder of -C, under --root when given,
// else under / with systemctl enabling (disabling) the unit. Says what it did on out and what
// failed on err. Returns 0 done, 1 a file or systemctl failed, 2 bad usage.
int RunBootCycleCommand(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace disktest::cli
