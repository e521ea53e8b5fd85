#include "observed_instance_count.h"

#include "core/instance_count.h"
#include "platform/win_api.h"

namespace disktest::testing {

win::LONG ObservedInstanceCount() {
  const win::HANDLE semaphore =
      win::CreateSemaphoreA(nullptr, 0, InstanceCountMaximum, InstanceSemaphoreName);
  if (semaphore == 0) return -1;
  win::LONG previous = -1;
  const bool accepted = win::ReleaseSemaphore(semaphore, 1, &previous);
  win::WaitForSingleObject(semaphore, 0);
  win::CloseHandle(semaphore);
  return accepted ? previous : InstanceCountMaximum;
}

}  // namespace disktest::testing
