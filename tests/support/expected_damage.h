// The "damage" object a verify's JSON summary should hold, built from the extents a test
// expects, so a test states the damage once and checks every number derived from it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace disktest::testing {

struct ExpectedExtent {
  std::int64_t offset;
  std::int64_t bytes;
  std::string kind;
  std::optional<std::int64_t> sourceOffset = std::nullopt;  // overwritten only
};

struct ExpectedCapacity {
  std::string kind;  // "wraps" or "drops"
  std::int64_t realBytes;
  std::int64_t lostFromOffset;
  // What the medium holds: a wrap's period (realBytes) unless given; for a medium that drops,
  // known only from a record of the write.
  std::optional<std::int64_t> mediumBytes = std::nullopt;
};

// checkedBytes: the bytes the verify read and compared; every extent lies within them. The
// exact figures are those of whole blocks of whole words with no changed bits: a test whose
// damage is finer sets them in the result.
nlohmann::json ExpectedDamage(std::int64_t checkedBytes, const std::vector<ExpectedExtent>& extents,
                              const std::optional<ExpectedCapacity>& capacity);

}  // namespace disktest::testing
