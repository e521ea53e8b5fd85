// A journal the tool keeps, such as a write's witness: made new at its name as ReplaceFile makes
// a file (never through a link planted there, mode 0600), then only appended to, each append on
// the medium before it returns. Read back bounded, never through a link at the name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/host/file_replacement.h"
#include "platform/result.h"

namespace linux_host {

class AppendedFile {
 public:
  virtual ~AppendedFile() = default;
  // Appends bytes and syncs the file's data (fdatasync). On a failure part of them may be there.
  virtual platform::Status Append(std::string_view bytes) = 0;
  // The same for pieces one after another, written from where they are.
  virtual platform::Status Append(std::span<const std::span<const std::byte>> pieces) = 0;
};

// How the appends go to the file: through the system's cache, or past it (O_DIRECT) where the
// file system allows it, each piece then a whole number of 4 KiB in memory and in size, and
// first too.
enum class Appending { Buffered, Unbuffered };

// The file at path, replaced by one that holds first (synced), open for appending and closed
// when it goes; a file of the same user at the name is replaced, anything else refused.
std::variant<std::unique_ptr<AppendedFile>, FileReplacementFailure> CreateAppendedFile(
    const std::filesystem::path& path, std::string_view first,
    Appending appending = Appending::Buffered);

// The same for the file at name in the folder open as folderFd (see held_folder.h).
std::variant<std::unique_ptr<AppendedFile>, FileReplacementFailure> CreateAppendedFileAt(
    int folderFd, const std::string& name, std::string_view first,
    Appending appending = Appending::Buffered);

// The whole regular file at path, at most maxBytes of it (more: the error of EFBIG); a link at
// the name is not followed (the error of ELOOP) and a FIFO does not block.
platform::Result<std::string> ReadBoundedFile(const std::filesystem::path& path,
                                              std::int64_t maxBytes);
// The same for the file at name in the folder open as folderFd.
platform::Result<std::string> ReadBoundedFileAt(int folderFd, const std::string& name,
                                                std::int64_t maxBytes);

}  // namespace linux_host
