// disktest-cli probe: whether --target holds what it announces (workers/probe.h), saving every
// block it overwrites to an undo file first and putting them back at the end unless
// --destructive; and probe --restore, which puts back the blocks of an interrupted probe.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_options.h"
#include "platform/host.h"
#include "workers/probe.h"

namespace disktest::cli {

// The undo file's default name for target, in the current folder.
std::string DefaultUndoFile(const std::string& target);

// Runs the command; the exit status: 0 a device that holds what it announces (or every block
// put back), 1 a fake, damage or a failure, 2 bad usage. The probe's report goes to reported
// too, where given and the probe got as far as one.
int RunProbeCommand(const CliOptions& options, platform::Host& host, std::ostream& out,
                    std::ostream& err, std::optional<ProbeReport>* reported = nullptr);

}  // namespace disktest::cli
