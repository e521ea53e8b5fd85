// The Windows-style calls of the platform layer that are not the host's.
#include "platform/win_api.h"

#include "platform/linux/last_error.h"

namespace win {

}  // namespace win
