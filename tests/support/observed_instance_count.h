// The instance count as a process that is no instance sees it.
#pragma once

#include "platform/win_types.h"

namespace disktest::testing {

// The number of counted instances (0 when none), the maximum when a post was refused, -1 when
// the semaphore cannot be opened. Counts nothing itself: the probe's post is taken back.
win::LONG ObservedInstanceCount();

}  // namespace disktest::testing
