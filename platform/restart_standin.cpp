// The restart for test programs: records each request and restarts nothing.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/instance_posts.h"
#include "platform/machine_restart.h"
#include "platform/restart_standin.h"

namespace platform {
namespace {

// Atomic, so that requests made from several threads are each counted.
std::atomic<int> requests{0};

}  // namespace

std::optional<RestartError> RequestRestart() {
  ++requests;
  const char* record = std::getenv(RestartRecordVariable);
  // The file is an extra: if the variable is unset or empty, or the file does not open, the
  // request still counts and reports success. Append mode keeps the lines of earlier requests.
  if (record != nullptr && *record != '\0') {
    if (std::FILE* file = std::fopen(record, "a")) {
      std::fputs("restart requested\n", file);
      std::fclose(file);
    }
  }
  return std::nullopt;
}

int RecordedRestartRequests() { return requests.load(); }

const char* TestPostsFolder() { return std::getenv(TestPostsFolderVariable); }

}  // namespace platform
