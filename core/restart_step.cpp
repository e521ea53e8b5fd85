#include "core/restart_step.h"

#include <string>

#include "core/instance_count.h"
#include "platform/win_api.h"

namespace disktest {
namespace {

constexpr win::DWORD systemMessageFlags = win::FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                          win::FORMAT_MESSAGE_IGNORE_INSERTS |
                                          win::FORMAT_MESSAGE_FROM_SYSTEM;

void Tell(const RestartPolicy& policy, RestartDecision decision) {
  if (policy.tell) policy.tell(decision);
}

}  // namespace

bool RestartIfSoleInstance(const RestartPolicy& policy) {
  // Where no instance holds the semaphore this creates it with the count 1, for this instance.
  const win::HANDLE semaphore =
      win::CreateSemaphoreA(nullptr, 1, InstanceCountMaximum, InstanceSemaphoreName);
  if (semaphore == 0) {
    Tell(policy, RestartDecision::NoSemaphore);
    return true;
  }
  if (!win::ReleaseSemaphore(semaphore, 1, nullptr)) {
    win::CloseHandle(semaphore);
    Tell(policy, RestartDecision::OtherInstanceCounted);
    return true;
  }
  win::WaitForSingleObject(semaphore, 0);
  win::CloseHandle(semaphore);
  Tell(policy, RestartDecision::SoleInstance);
  if (!policy.requestRestart) return true;
  const bool privileged = EnableShutdownPrivilege() == 0;
  win::ExitWindowsEx(win::EWX_REBOOT, 0);
  return privileged;
}

std::int32_t EnableShutdownPrivilege() {
  win::HANDLE token = 0;
  if (!win::OpenProcessToken(win::GetCurrentProcess(),
                             win::TOKEN_ADJUST_PRIVILEGES | win::TOKEN_QUERY, &token)) {
    ShowSystemError(win::GetLastError());
    return -1;
  }
  win::TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = win::SE_PRIVILEGE_ENABLED;
  // Without the privilege's identifier the adjustment could only enable something else.
  if (!win::LookupPrivilegeValueA(nullptr, win::SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
    const win::DWORD code = win::GetLastError();
    win::CloseHandle(token);
    ShowSystemError(code);
    return -2;
  }
  win::AdjustTokenPrivileges(token, win::FALSE, &privileges, 0, nullptr, nullptr);
  // The adjustment succeeds also when it assigned nothing; only the code tells.
  const win::DWORD code = win::GetLastError();
  win::CloseHandle(token);
  if (code == win::ERROR_SUCCESS) return 0;
  ShowSystemError(code);
  return -2;
}

void ShowSystemError(win::DWORD code) {
  char* text = nullptr;
  const win::DWORD length =
      win::FormatMessageA(systemMessageFlags, nullptr, code, win::LANG_USER_DEFAULT,
                          reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    const std::string fallback = "System error " + std::to_string(code) + ".";
    win::MessageBoxA(0, fallback.c_str(), nullptr, win::MB_OK);
    return;
  }
  win::MessageBoxA(0, text, nullptr, win::MB_OK);
  win::LocalFree(text);
}

}  // namespace disktest
