// The calling thread's error code and the layer's own texts for the codes, as FormatMessageA
// gives them.
#include <cstdlib>
#include <cstring>

#include "platform/system_error.h"
#include "platform/win_api.h"

namespace win {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size,
                     void*) {
  const std::optional<std::string> text =
      (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? platform::NumberText(messageId) : std::nullopt;
  if (!text) {
    lastError = ERROR_FILE_NOT_FOUND;  // no text for this code, as Windows answers
    return 0;
  }
  // The texts end with a line break, as on Windows.
  const std::size_t length = text->size();
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) {
      lastError = ERROR_NOT_ENOUGH_MEMORY;
      return 0;
    }
    std::memcpy(copy, text->c_str(), length + 1);
    *reinterpret_cast<char**>(buffer) = copy;
    return static_cast<DWORD>(length);
  }
  if (buffer == nullptr || size <= length) {
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(buffer, text->c_str(), length + 1);
  return static_cast<DWORD>(length);
}

void* LocalFree(void* memory) {
  std::free(memory);
  return nullptr;
}

}  // namespace win
