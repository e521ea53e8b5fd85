// What a verdict knows of the medium's size, beside the check file's offsets: the size the
// file system announces and, where it can be known, what the medium really holds.
#pragma once

#include <cstdint>
#include <optional>

#include "core/run_outcome.h"

namespace disktest {

struct MediumSize {
  // The file system's size: the write's record of it, else as measured at the verify.
  std::optional<std::int64_t> announcedBytes;
  // Bytes in use beside the check file when the write began (the write's record only).
  std::optional<std::int64_t> besideAtWrite;
  // What the medium holds: a wrap's period; for a medium that drops, the bytes in use beside
  // the check file at the write and the check file's bytes that came back. None otherwise.
  std::optional<std::int64_t> holdsBytes;
  bool operator==(const MediumSize&) const = default;
};

// From outcome's damage report and the write's record in it; announcedAtVerify is the file
// system's size measured at the verify, when it was had.
MediumSize MediumSizeOf(const RunOutcome& outcome, std::optional<std::int64_t> announcedAtVerify);

}  // namespace disktest
