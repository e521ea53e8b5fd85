/*
 * Maps handle numbers to shared objects under one process-wide mutex. A lookup copies the
 * shared_ptr while it holds the lock, so an object in use on one thread outlives the removal of
 * its handle on another.
 */
#include "platform/linux/handle_table.h"

#include <mutex>
#include <unordered_map>

namespace linux_host {

using win::HANDLE;

namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::shared_ptr<HandleObject>> objects;
  // Handles run 4, 8, 12 and are not reused after removal, so a stale handle finds nothing instead
  // of a newer object.
  HANDLE next = 4;
};

// Never destroyed: detached workers may still close handles while the process exits.
HandleTable& Table() {
  static auto* table = std::make_unique<HandleTable>().release();
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  const HANDLE handle = table.next;
  table.next += 4;
  table.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.objects.find(handle);
  return it == table.objects.end() ? nullptr : it->second;
}

bool UnregisterHandle(HANDLE handle) {
  // Declared outside the locked block: a destructor that came back to this table would otherwise
  // deadlock on the mutex, which is not recursive.
  std::shared_ptr<HandleObject> object;
  HandleTable& table = Table();
  {
    std::lock_guard lock(table.mutex);
    const auto it = table.objects.find(handle);
    if (it == table.objects.end()) return false;
    object = std::move(it->second);
    table.objects.erase(it);
  }
  return true;  // object is destroyed here, outside the lock
}

}  // namespace linux_host
