#include "core/durability.h"

#include <algorithm>

namespace disktest {

Durability DurabilityOf(const DamageReport& damage, std::int64_t checkedSize,
                        std::int64_t acknowledgedBytes) {
  Durability durability;
  durability.acknowledgedBytes = acknowledgedBytes;
  durability.unacknowledgedBytes = std::max<std::int64_t>(checkedSize - acknowledgedBytes, 0);
  durability.acknowledgedLostBytes = std::max<std::int64_t>(acknowledgedBytes - checkedSize, 0);
  // Counted as the blocks came, the split holds the extents that did not fit too.
  if (damage.Split() == acknowledgedBytes) {
    durability.acknowledgedLostBytes += damage.DamagedBytesBeforeSplit();
    durability.unacknowledgedLostBytes = damage.DamagedBytes() - damage.DamagedBytesBeforeSplit();
    return durability;
  }
  for (const DamageExtent& extent : damage.Extents()) {
    const std::int64_t end = extent.offset + extent.bytes;
    const std::int64_t before = std::clamp(acknowledgedBytes, extent.offset, end) - extent.offset;
    durability.acknowledgedLostBytes += before;
    durability.unacknowledgedLostBytes += extent.bytes - before;
  }
  return durability;
}

}  // namespace disktest
