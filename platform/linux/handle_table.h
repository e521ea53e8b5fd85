// The table behind HANDLE values: each handle owns one object until CloseHandle.
#pragma once

#include <memory>

#include "platform/win_types.h"

namespace linux_host {

class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

// Registers object and returns its new handle (never 0 or INVALID_HANDLE_VALUE).
win::HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);
// The object behind handle, kept alive while the caller holds it; null if unknown.
std::shared_ptr<HandleObject> LookupHandle(win::HANDLE handle);
// Removes handle from the table; false if it was unknown.
bool UnregisterHandle(win::HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(win::HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace linux_host
