// What a verify found measured against what the medium had acknowledged as written: the bytes
// before the last flush that returned must all be there; the bytes after it were in flight and
// may be lost to a power cut.
#pragma once

#include <cstdint>

#include "core/damage_report.h"

namespace disktest {

struct Durability {
  std::int64_t acknowledgedBytes = 0;
  std::int64_t acknowledgedLostBytes = 0;
  std::int64_t unacknowledgedBytes = 0;
  std::int64_t unacknowledgedLostBytes = 0;
  // Whether every acknowledged byte came back.
  bool FlushHonest() const { return acknowledgedLostBytes == 0; }
  bool operator==(const Durability&) const = default;
};

// Splits damage at the acknowledged bytes it was split at (DamageReport::SplitAt, before its
// first block; 0 without). checkedSize is the size the verify read against: the acknowledged
// bytes beyond it are lost (the file no longer holds them); the bytes after the acknowledged ones
// that it holds were in flight. The damage counts in whole blocks.
Durability DurabilityOf(const DamageReport& damage, std::int64_t checkedSize);

}  // namespace disktest
