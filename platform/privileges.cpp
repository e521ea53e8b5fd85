/*
 * Models the Windows token calls that enable the shutdown privilege. A caller opens a token on
 * GetCurrentProcess(), looks up the privilege's LUID by name and passes both to
 * AdjustTokenPrivileges. Whether the privilege is held is asked of ActiveServices() on each
 * adjustment, and the token keeps no record of what was enabled.
 */
#include "platform/privileges.h"

#include <cstring>
#include <memory>

#include "platform/linux/handle_table.h"
#include "platform/linux/last_error.h"
#include "platform/services.h"
#include "platform/win_api.h"

namespace win {

using linux_host::HandleObject;
using linux_host::RegisterHandle;
using linux_host::LookupHandleAs;
using linux_host::FailWith;

namespace {

// Not registered in the handle table: OpenProcessToken recognises it by comparing the value.
constexpr HANDLE currentProcess = -1;
// The identifier Windows gives the shutdown privilege.
constexpr LUID shutdownPrivilege{19, 0};

class TokenObject : public HandleObject {
 public:
  explicit TokenObject(DWORD access) : access_(access) {}
  DWORD Access() const { return access_; }

 private:
  // The access asked for at opening; AdjustTokenPrivileges refuses a token whose mask lacks
  // TOKEN_ADJUST_PRIVILEGES.
  DWORD access_;
};

bool IsShutdownPrivilege(const LUID& luid) {
  return luid.LowPart == shutdownPrivilege.LowPart && luid.HighPart == shutdownPrivilege.HighPart;
}

}  // namespace

HANDLE GetCurrentProcess() { return currentProcess; }

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
  if (token == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  if (process != currentProcess) return FailWith(ERROR_INVALID_HANDLE);
  *token = RegisterHandle(std::make_shared<TokenObject>(desiredAccess));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid) {
  if (luid == nullptr || name == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  if (systemName != nullptr && *systemName != '\0') return FailWith(ERROR_NOT_SUPPORTED);
  if (std::strcmp(name, SE_SHUTDOWN_NAME) != 0) return FailWith(ERROR_NO_SUCH_PRIVILEGE);
  *luid = shutdownPrivilege;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, const TOKEN_PRIVILEGES* newState,
                           DWORD, TOKEN_PRIVILEGES* previousState, DWORD*) {
  const auto object = LookupHandleAs<TokenObject>(token);
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  if ((object->Access() & TOKEN_ADJUST_PRIVILEGES) == 0) return FailWith(ERROR_ACCESS_DENIED);
  if (disableAll || previousState != nullptr) return FailWith(ERROR_NOT_SUPPORTED);
  if (newState == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  bool allHeld = true;
  // The set is longer than its declared one entry when it holds more privileges.
  const LUID_AND_ATTRIBUTES* entries = newState->Privileges;
  // The caller must supply PrivilegeCount entries in a row. A count of 0 skips the loop and ends
  // in ERROR_SUCCESS.
  for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& entry = entries[i];
    const bool enabling = entry.Attributes & SE_PRIVILEGE_ENABLED;
    // Any other LUID counts as not held, without the services being asked.
    const bool held = IsShutdownPrivilege(entry.Luid) && ActiveServices().HoldsShutdownCapability();
    // Disabling a privilege that is not held is no failure. If two entries are enabled and only
    // the first is held, allHeld ends false and the code is ERROR_NOT_ALL_ASSIGNED.
    if (enabling && !held) allHeld = false;
  }
  // As Windows does: the call succeeds and the code tells what was assigned.
  SetLastError(allHeld ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

}  // namespace win
