/*
 * Asks the active services whether this process holds the shutdown capability.
 */
#include "platform/machine_restart.h"
#include "platform/services.h"

namespace platform {

bool MayRestartMachine() { return win::ActiveServices().HoldsShutdownCapability(); }

}  // namespace platform
