// The restart for test programs: records each request and restarts nothing.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/named_semaphore.h"
#include "platform/restart.h"
#include "platform/restart_standin.h"

namespace win {
namespace {

std::atomic<int> requests{0};

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD reason) {
  ++requests;
  const char* record = std::getenv(RestartRecordVariable);
  if (record != nullptr && *record != '\0') {
    if (std::FILE* file = std::fopen(record, "a")) {
      std::fprintf(file, "ExitWindowsEx flags 0x%X reason 0x%X\n", flags, reason);
      std::fclose(file);
    }
  }
  return TRUE;
}

int RecordedRestartRequests() { return requests.load(); }

const char* TestSemaphoreFolder() { return std::getenv(TestSemaphoreFolderVariable); }

}  // namespace win
