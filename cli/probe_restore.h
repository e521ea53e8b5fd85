// Putting back the blocks an undo file saved: at the end of a probe, and with probe --restore
// after an interrupted one.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/host.h"
#include "platform/system_error.h"

namespace disktest::cli {

// The reason a system error gives, in words.
std::string ReasonOf(const platform::SystemError& error);

// A target the probe still holds open, put back through the same descriptor.
struct HeldTarget {
  platform::OpenFile* file = nullptr;
  bool throughCache = false;  // read through the system's cache, dropped before each read
};

// Reads the undo file at path, opens the target it names unless held gives it (refusing one whose
// size is not the one saved, or another than expectedTarget when one is given), writes every
// block back, checks it and removes the file. Says on err what went wrong; true when every block
// is back.
bool RestoreUndoFile(platform::Host& host, const std::string& path,
                     const std::optional<std::string>& expectedTarget, std::ostream& err,
                     HeldTarget held = {});

}  // namespace disktest::cli
