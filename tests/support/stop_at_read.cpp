#include "stop_at_read.h"

namespace disktest::testing {

void StopAtRead::LeapingTick() {
  tick = [value = tickValue_] { return value->fetch_add(2000); };
}

win::BOOL StopAtRead::ReadFile(win::HANDLE file, void* buffer, win::DWORD toRead,
                               win::DWORD* read) {
  if (++readsBegun_ == stopAtRead && stop) stop();
  return FakeServices::ReadFile(file, buffer, toRead, read);
}

}  // namespace disktest::testing
