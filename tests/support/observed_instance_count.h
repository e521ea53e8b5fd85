// The instance count as a process that is no instance sees it.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace disktest::testing {

// The number of counted instances in host's posts (0 when none), the maximum when a post was
// refused, -1 when the posts cannot be opened. Counts nothing itself: the probe's post is taken
// back.
std::int32_t ObservedInstanceCount(platform::Host& host);

}  // namespace disktest::testing
