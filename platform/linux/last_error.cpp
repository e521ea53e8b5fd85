/*
 * An errno value becomes a platform error kind, then a Windows code; both failure helpers end in
 * the same SetLastError call.
 */
#include "platform/linux/last_error.h"

#include "platform/system_error.h"
#include "platform/win_api.h"

namespace linux_host {

using namespace win;

DWORD ErrorFromErrno(int errnoValue) {
  return platform::ErrorNumber(platform::ErrorOfErrno(errnoValue).kind);
}

BOOL FailWithErrno(int errnoValue) { return FailWith(ErrorFromErrno(errnoValue)); }

BOOL FailWith(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace linux_host
