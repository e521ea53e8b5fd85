// The restart of the machine. Two units provide it: the real one, linked only by the two shipped
// programs, and a stand-in that records the request, linked by every test program.
#pragma once

#include "platform/win_types.h"

namespace win {

// flags must be EWX_REBOOT alone. The real unit asks the init system for a graceful restart
// (systemctl reboot, else shutdown -r now), without a shell and without waiting for it, and
// refuses with ERROR_PRIVILEGE_NOT_HELD when the process lacks the shutdown privilege. reason is
// not used.
BOOL ExitWindowsEx(UINT flags, DWORD reason);

}  // namespace win
