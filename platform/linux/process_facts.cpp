// The command line, the current directory and the file-exists test.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/last_error.h"
#include "platform/win_api.h"

namespace win {

using linux_host::FailWithErrno;

namespace {

struct CommandLine {
  std::mutex mutex;
  std::string text;
};

// Allocated once and never freed, so the text outlives the destructors of static objects.
CommandLine& TheCommandLine() {
  static auto* line = std::make_unique<CommandLine>().release();
  return *line;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (i == 0) {
      // A double quote inside the path would end it early and hide the arguments after it.
      text += '"';
      for (const char* c = argv[0]; *c != '\0'; ++c) {
        if (*c != '"') text += *c;
      }
      text += '"';
    } else {
      text += ' ';
      text += argv[i];
    }
  }
  // The text is built before the lock is taken, which then covers only the move.
  CommandLine& line = TheCommandLine();
  std::lock_guard lock(line.mutex);
  line.text = std::move(text);
}

// The pointer leads into the shared text, so it holds only until the next SetCommandLine.
const char* GetCommandLineA() {
  CommandLine& line = TheCommandLine();
  std::lock_guard lock(line.mutex);
  return line.text.c_str();
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer) {
  std::string path(4096, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    // ERANGE means the path did not fit, so the buffer doubles, from 4096 to 8192 and on; any
    // other error ends the call with 0.
    if (errno != ERANGE) {
      FailWithErrno(errno);
      return 0;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t length = std::strlen(path.c_str());
  // For "/tmp" a buffer of 5 gets the path and the result is 4; a smaller or null one stays
  // untouched and the result is 5, the size needed.
  if (buffer == nullptr || length + 1 > bufferLength) return static_cast<DWORD>(length + 1);
  std::memcpy(buffer, path.c_str(), length + 1);
  return static_cast<DWORD>(length);
}

bool FileExists(const char* name) {
  struct stat info {};
  // stat follows links: a link to a folder or to nothing gives false.
  return name != nullptr && ::stat(name, &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace win
