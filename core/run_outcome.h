// What a test reported, as data: the failures its boxes told and, for a verify, its findings.
// The worker fills it; the programs decide from it and show it, never from the boxes' texts.
#pragma once

#include <cstdint>
#include <optional>

#include "core/damage_report.h"

namespace disktest {

// The volume as a write found it before its first block (the check file empty): what the file
// system announces and what was free, in bytes. The rest was in use beside the check file.
struct VolumeAtWrite {
  std::int64_t announcedBytes = 0;
  std::int64_t freeBytes = 0;
  bool operator==(const VolumeAtWrite&) const = default;
};

struct RunOutcome {
  // The check file, the target or the trace log could not be opened.
  bool openFailed = false;
  // The size or free space could not be had, or the target cannot hold one request.
  bool measureFailed = false;
  std::int64_t failedReads = 0;
  std::int64_t failedWrites = 0;
  // The restart step showed a system error (its privilege could not be had).
  bool restartFailed = false;
  // The write's measure of its volume; for a write or verify over a device, the device's size,
  // all of it free. None for the other tests, or when it failed.
  std::optional<VolumeAtWrite> volumeAtWrite;
  // The most blocks the test kept in flight at once: its queue depth as the file took it.
  std::int64_t blocksInFlight = 1;
  // The check that puts back what it overwrites: a stretch could not be saved first, so it and
  // the rest were not overwritten; or the offset of the first byte of a stretch that did not
  // read back as it was saved after it was put back (the undo file still holds the stretch).
  bool stretchNotSaved = false;
  std::optional<std::int64_t> notPutBackAt;
  // A verify's findings; none for the other tests.
  std::optional<DamageReport> damage;

  // Whether anything above is a failure: a failure flag, a failed transfer, or lost data.
  bool ReportsFailure() const {
    return ReportsFailureBesideDamage() || (damage && damage->LostBytes() != 0);
  }
  // The same, leaving out lost data.
  bool ReportsFailureBesideDamage() const {
    return openFailed || measureFailed || restartFailed || failedReads != 0 ||
           failedWrites != 0 || stretchNotSaved || notPutBackAt;
  }
};

}  // namespace disktest
