/*
 * Keeps a folder open by descriptor and works on its entries relative to that descriptor, so
 * renaming the folder or putting another at its path does not redirect later calls. Open takes the
 * first descriptor from a path, and Beneath walks down from it to a new, independent holder. Each
 * holder owns its descriptor and closes it on destruction; a moved-from one holds -1.
 */
#include "platform/host/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/whole_file.h"

namespace linux_host {
namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// The umask still takes bits away from this.
constexpr mode_t newFolderMode = 0755;

}  // namespace

FolderOpening HeldFolder::Open(const std::filesystem::path& path) {
  if (path.empty()) return ENOENT;
  const int fd = ::open(path.c_str(), folderFlags);
  if (fd < 0) return errno;
  return HeldFolder(fd);
}

// With descriptor 7 this is "/proc/self/fd/7": it means this folder only within this process and
// only while this object keeps the descriptor open.
std::string HeldFolder::HeldPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

FolderOpening HeldFolder::Beneath(std::string_view relative, bool make) const {
  // A fresh open, not the held descriptor, because the walk closes each folder it leaves. An empty
  // relative path returns this one.
  const int first = ::openat(fd_, ".", folderFlags);
  if (first < 0) return errno;
  HeldFolder current(first);
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string part(relative.substr(0, slash));
    // "a/b" gives part "a" and leaves "b", then part "b" and leaves nothing. One trailing slash is
    // accepted, but "/a" and "a//b" yield an empty part and are refused.
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    if (part.empty() || part == "." || part == "..") return EINVAL;
    // O_NOFOLLOW: a link at a folder's name fails with ELOOP (or ENOTDIR) instead of leading on.
    int next = ::openat(current.fd_, part.c_str(), folderFlags | O_NOFOLLOW);
    if (next < 0 && errno == ENOENT && make) {
      // EEXIST means someone else made the name since the open above; the second open decides
      // whether it is a real folder.
      if (::mkdirat(current.fd_, part.c_str(), newFolderMode) != 0 && errno != EEXIST) {
        return errno;
      }
      next = ::openat(current.fd_, part.c_str(), folderFlags | O_NOFOLLOW);
    }
    if (next < 0) return errno;
    current = HeldFolder(next);
  }
  return current;
}

std::optional<FileReplacementFailure> HeldFolder::Replace(const std::string& name,
                                                          std::string_view bytes,
                                                          NewFileMode mode) const {
  return ReplaceFileAt(fd_, name, bytes, mode);
}

std::variant<std::unique_ptr<AppendedFile>, FileReplacementFailure> HeldFolder::CreateAppended(
    const std::string& name, std::string_view first) const {
  return CreateAppendedFileAt(fd_, name, first);
}

platform::Result<std::string> HeldFolder::ReadBounded(const std::string& name,
                                                      std::int64_t maxBytes) const {
  return ReadBoundedFileAt(fd_, name, maxBytes);
}

platform::Result<std::string> HeldFolder::ReadHead(const std::string& name,
                                                   std::size_t bytes) const {
  struct stat info {};
  auto fd = OpenRegular(fd_, name, O_RDONLY, info);
  if (!fd) return fd.Error();
  return ReadToEnd(fd->Get(), bytes);
}

std::optional<std::int64_t> HeldFolder::ModifiedAt(const std::string& name) const {
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  // Nanoseconds since the epoch: 2 s and 5 ns give 2'000'000'005. For a link it is the link's own
  // time.
  return std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::vector<std::string> HeldFolder::Names() const {
  std::vector<std::string> names;
  // A folder stream of its own, so that the held descriptor's place is never moved.
  const int fd = ::openat(fd_, ".", folderFlags);
  if (fd < 0) return names;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(fd), ::closedir);
  // On success the stream owns fd and closedir closes it; on failure the deleter never runs on
  // null, so fd is closed by hand.
  if (!folder) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::variant<EntryKind, int> HeldFolder::Entry(const std::string& name) const {
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // A missing name is an answer, not an error.
    if (errno == ENOENT) return EntryKind::Nothing;
    return errno;
  }
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  if (S_ISLNK(info.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

int HeldFolder::Remove(const std::string& name) const {
  // Without AT_REMOVEDIR a folder is refused, and a link is removed itself, not its target.
  return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
}

int HeldFolder::MakeLink(const std::string& target, const std::string& name) const {
  return ::symlinkat(target.c_str(), fd_, name.c_str()) == 0 ? 0 : errno;
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    // The old descriptor would leak if overwritten; Beneath relies on this at each step down.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace linux_host
