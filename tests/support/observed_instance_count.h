// The instance count as a process that is no instance sees it.
#pragma once

#include <cstdint>

namespace disktest::testing {

// The number of counted instances (0 when none), the maximum when a post was refused, -1 when
// the posts cannot be opened. Counts nothing itself: the probe's post is taken back.
std::int32_t ObservedInstanceCount();

}  // namespace disktest::testing
