// disktest-cli witness --listen [ADDR:]PORT --journal DIR: keeps the journals of writers that
// record their flushes over TCP (write --witness tcp:HOST:PORT) and answers the verifies that
// ask for them, until SIGINT or SIGTERM.
#pragma once

#include <iosfwd>

#include "cli/cli_options.h"

namespace disktest::cli {

// Its exit status: 0 once stopped by a signal, 1 when it cannot listen or keep journals there.
int RunWitnessCommand(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace disktest::cli
