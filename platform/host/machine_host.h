// The host of the machine the program runs on, for the programs to hand to their runs.
#pragma once

#include <memory>

#include "platform/host.h"

namespace platform {

std::shared_ptr<Host> MachineHost();

}  // namespace platform
