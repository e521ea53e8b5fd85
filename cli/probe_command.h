// disktest-cli probe: whether --target holds what it announces (workers/probe.h), saving every
// block it overwrites to an undo file first and putting them back at the end unless
// --destructive; and probe --restore, which puts back the blocks of an interrupted probe.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "cli/cli_options.h"
#include "platform/host.h"
#include "workers/probe.h"

namespace disktest::cli {

// A probe from the open of its target to its blocks put back.
struct ProbeRun {
  // None when the probe could not begin (said on err): nothing was written.
  std::optional<std::variant<ProbeReport, ProbeFailure>> probed;
  bool throughCache = false;  // an image file read through the cache
  bool restored = false;      // every block saved in the undo file put back and checked
};

// Probes target (shown as shownName) until stopAsked holds, saving each block in undoPath
// first unless it is none, and puts them back; says on err what it saves and what it could not
// put back.
ProbeRun ProbeAndPutBack(platform::Host& host, const std::string& shownName,
                         const std::string& target, const std::optional<std::string>& undoPath,
                         std::function<bool()> stopAsked, std::ostream& err);

// Why the probe stopped early; signal names the ending signal that stopped it.
std::string ProbeFailureText(const ProbeFailure& failure, int signal);

// Draws the map of the places at options.report (if any) through the tool's own file writing;
// false, said on err, when it could not.
bool WriteProbeMap(const CliOptions& options, const ProbeReport& report, std::ostream& err);

// The undo file's default name for target, in the current folder.
std::string DefaultUndoFile(const std::string& target);

// Runs the command; the exit status: 0 a device that holds what it announces (or every block
// put back), 1 a fake, damage or a failure, 2 bad usage. The probe's report goes to reported
// too, where given and the probe got as far as one.
int RunProbeCommand(const CliOptions& options, platform::Host& host, std::ostream& out,
                    std::ostream& err, std::optional<ProbeReport>* reported = nullptr);

}  // namespace disktest::cli
