// Putting back the blocks an undo file saved: at the end of a probe, and with probe --restore
// after an interrupted one.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/host.h"
#include "platform/system_error.h"
#include "workers/undo_file.h"

namespace disktest::cli {

// The reason a system error gives, in words.
std::string ReasonOf(const platform::SystemError& error);

// A target the probe still holds open, put back through the same descriptor.
struct HeldTarget {
  platform::OpenFile* file = nullptr;
  bool throughCache = false;  // read through the system's cache, dropped before each read
};

// Reads the undo file at path, opens the target it names (refusing one whose size is not the one
// saved, or another than expectedTarget when one is given), writes every block back, checks it
// and removes the file. Says on err what went wrong; true when every block is back.
bool RestoreUndoFile(platform::Host& host, const std::string& path,
                     const std::optional<std::string>& expectedTarget, std::ostream& err);

// Writes back the blocks that the undo file at path saved, as contents holds them (the probe's
// own copy, when it lived to the end), to the target it still holds, checks them and removes the
// file; as RestoreUndoFile.
bool PutBackSaved(const UndoContents& contents, const std::string& path, HeldTarget held,
                  std::ostream& err);

}  // namespace disktest::cli
