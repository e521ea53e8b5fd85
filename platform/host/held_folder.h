// A folder held open, and the files in it reached from the open folder, so that no link planted
// on a path (at a file's name or at any folder on the way) redirects what the tool writes or
// removes. For folders where other users may write, or that name another system's /etc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host/appended_file.h"
#include "platform/host/file_replacement.h"

namespace linux_host {

class HeldFolder;

// A folder, or the errno of the step that failed (ELOOP or ENOTDIR where a link or a file
// stands at a folder's name).
using FolderOpening = std::variant<HeldFolder, int>;

// What stands at a name in a folder, seen without following it.
enum class EntryKind { Nothing, RegularFile, Link, Other };

class HeldFolder {
 public:
  // Opens path as it is named; links on the path are the caller's choice here.
  static FolderOpening Open(const std::filesystem::path& path);

  // Opens the folder at relative (parts split by "/") under this one, part by part, never
  // through a link; with make, parts that are missing are made (mode 0755).
  FolderOpening Beneath(std::string_view relative, bool make) const;

  // The tool's own writing of a file (see file_replacement.h) at name in this folder.
  std::optional<FileReplacementFailure> Replace(const std::string& name, std::string_view bytes,
                                                NewFileMode mode) const;
  // A journal of the tool's own at name in this folder (see appended_file.h), and the whole
  // file at name read back, bounded.
  std::variant<std::unique_ptr<AppendedFile>, FileReplacementFailure> CreateAppended(
      const std::string& name, std::string_view first) const;
  platform::Result<std::string> ReadBounded(const std::string& name, std::int64_t maxBytes) const;
  // The first bytes of the file at name (all of a shorter one), opened as ReadBounded opens it.
  platform::Result<std::string> ReadHead(const std::string& name, std::size_t bytes) const;
  // When the file at name was last modified, in nanoseconds since 1970; none when it cannot be
  // seen.
  std::optional<std::int64_t> ModifiedAt(const std::string& name) const;
  // The names of what the folder holds but "." and ".."; none when it cannot be read.
  std::vector<std::string> Names() const;
  // What stands at name; the errno when even that cannot be seen.
  std::variant<EntryKind, int> Entry(const std::string& name) const;
  // Removes name (a link itself, never what it names); 0 or the errno.
  int Remove(const std::string& name) const;
  // Makes name a symbolic link to target; 0 or the errno.
  int MakeLink(const std::string& target, const std::string& name) const;
  // A path that reaches this open folder while it is held, whatever becomes of its name (a
  // rename, a link put in its place), for what opens its files by path.
  std::string HeldPath() const;

  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

 private:
  explicit HeldFolder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace linux_host
