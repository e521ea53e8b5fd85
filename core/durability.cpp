#include "core/durability.h"

#include <algorithm>

namespace disktest {

Durability DurabilityOf(const DamageReport& damage, std::int64_t checkedSize) {
  const std::int64_t acknowledgedBytes = damage.Split().value_or(0);
  Durability durability;
  durability.acknowledgedBytes = acknowledgedBytes;
  durability.unacknowledgedBytes = std::max<std::int64_t>(checkedSize - acknowledgedBytes, 0);
  durability.acknowledgedLostBytes = std::max<std::int64_t>(acknowledgedBytes - checkedSize, 0);
  // Counted as the blocks came: the extents that did not fit in the report count too.
  durability.acknowledgedLostBytes += damage.DamagedBytesBeforeSplit();
  durability.unacknowledgedLostBytes = damage.LostBytes() - damage.DamagedBytesBeforeSplit();
  return durability;
}

}  // namespace disktest
