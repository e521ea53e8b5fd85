// How the tool writes a file of its own (a picture, a boot unit, a summary): never through a
// link at the name, never over another user's file, and never half written. The bytes go to a
// new file of a fresh name in the same folder, are synced, and the new file is renamed over the
// name. A user who can write to the folder (a world-writable /tmp) cannot make the tool write
// anywhere else: the temporary file is made with O_EXCL and O_NOFOLLOW, and a rename replaces a
// link at the name itself, not what it points to.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace linux_host {

struct FileReplacementFailure {
  enum class Kind {
    NotARegularFile,  // a link, a folder, a FIFO or a device stands at the name
    OwnedByAnother,   // a regular file of another user stands at the name
    System,           // a call failed; systemError says why
  };
  Kind kind = Kind::System;
  int systemError = 0;  // errno of the call that failed, for Kind::System
};

// The failure in words: the system's own reason (strerror) for a call that failed.
std::string DescribeFailure(const FileReplacementFailure& failure);

// The permission bits of the new file: as open(2) takes them, narrowed by the umask, or exactly
// these bits when exact.
struct NewFileMode {
  mode_t bits = 0666;
  bool exact = false;
};

// Puts bytes at name in the folder open as folderFd: only when nothing stands at the name or a
// regular file that the running user owns. Nothing on success; on failure the name is left as
// it was and no temporary file remains.
std::optional<FileReplacementFailure> ReplaceFileAt(int folderFd, const std::string& name,
                                                    std::string_view bytes,
                                                    NewFileMode mode = {});

// The same for a path: its folder is opened as the path names it, the last part never followed.
std::optional<FileReplacementFailure> ReplaceFile(const std::filesystem::path& path,
                                                  std::string_view bytes, NewFileMode mode = {});

}  // namespace linux_host
