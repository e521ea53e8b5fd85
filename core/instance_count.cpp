#include "core/instance_count.h"

#include "platform/win_api.h"

namespace disktest {

InstanceCount CountInstance() {
  InstanceCount count;
  count.handle = win::CreateSemaphoreA(nullptr, 0, InstanceCountMaximum, InstanceSemaphoreName);
  if (count.handle == 0) {
    count.error = win::GetLastError();
    return count;
  }
  count.accepted = win::ReleaseSemaphore(count.handle, 1, nullptr) == win::TRUE;
  if (!count.accepted && win::GetLastError() != win::ERROR_TOO_MANY_POSTS) {
    count.error = win::GetLastError();
  }
  return count;
}

void UncountInstance(win::HANDLE handle, bool accepted) {
  if (handle == 0) return;
  if (accepted) win::WaitForSingleObject(handle, 0);
  win::CloseHandle(handle);
}

}  // namespace disktest
