// A test's open options as the platform layer's flags, where the workers open their files.
#pragma once

#include "core/run_settings.h"
#include "platform/win_types.h"

namespace disktest {

win::DWORD OpenFlagsOf(const OpenOptions& open);

}  // namespace disktest
