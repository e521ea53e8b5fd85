#include "platform/host/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/linux/unique_fd.h"

namespace linux_host {
namespace {

using Failure = FileReplacementFailure;

// Fresh names to try before giving up: another user may have made some of them on purpose.
constexpr int namesToTry = 64;

Failure SystemFailure(int error) { return {Failure::Kind::System, error}; }

// Whether the name may be replaced: nothing there, or a regular file of the running user.
std::optional<Failure> ReplaceableName(int folderFd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return SystemFailure(errno);
  }
  if (!S_ISREG(info.st_mode)) return Failure{Failure::Kind::NotARegularFile, 0};
  if (info.st_uid != ::geteuid()) return Failure{Failure::Kind::OwnedByAnother, 0};
  return std::nullopt;
}

// "." + name + "." and twelve random hex digits: hidden beside the name, and never guessed.
std::string TemporaryName(const std::string& name) {
  std::array<std::uint8_t, 6> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    random = {};
  }
  constexpr std::string_view hex = "0123456789abcdef";
  std::string temporary = "." + name + ".";
  for (const std::uint8_t byte : random) {
    temporary += hex[byte >> 4];
    temporary += hex[byte & 0x0f];
  }
  return temporary;
}

std::optional<Failure> WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemFailure(errno);
    }
    if (written == 0) return SystemFailure(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// The new file's contents, written and synced, with its bits set.
std::optional<Failure> FillNewFile(int fd, std::string_view bytes, NewFileMode mode) {
  if (auto failure = WriteAll(fd, bytes)) return failure;
  if (mode.exact && ::fchmod(fd, mode.bits) != 0) return SystemFailure(errno);
  if (::fsync(fd) != 0) return SystemFailure(errno);
  return std::nullopt;
}

}  // namespace

std::string DescribeFailure(const FileReplacementFailure& failure) {
  switch (failure.kind) {
    case Failure::Kind::NotARegularFile:
      return "something other than a regular file (a link, say) stands at its name";
    case Failure::Kind::OwnedByAnother:
      return "the file at its name belongs to another user";
    case Failure::Kind::System:
      break;
  }
  return std::strerror(failure.systemError);
}

std::optional<FileReplacementFailure> ReplaceFileAt(int folderFd, const std::string& name,
                                                    std::string_view bytes, NewFileMode mode) {
  if (auto failure = ReplaceableName(folderFd, name)) return failure;
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < namesToTry && !fd.Valid(); ++attempt) {
    temporary = TemporaryName(name);
    fd.Reset(::openat(folderFd, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.bits));
    if (!fd.Valid() && errno != EEXIST) return SystemFailure(errno);
  }
  if (!fd.Valid()) return SystemFailure(EEXIST);
  std::optional<Failure> failure = FillNewFile(fd.Get(), bytes, mode);
  fd.Reset();
  // Asked again just before the rename, which replaces whatever stands there by then without
  // following it: a file swapped in meanwhile loses nothing but its name.
  if (!failure) failure = ReplaceableName(folderFd, name);
  if (!failure && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
    failure = SystemFailure(errno);
  }
  if (failure) {
    ::unlinkat(folderFd, temporary.c_str(), 0);
    return failure;
  }
  // The rename itself reaches the disk with the folder.
  ::fsync(folderFd);
  return std::nullopt;
}

std::optional<FileReplacementFailure> ReplaceFile(const std::filesystem::path& path,
                                                  std::string_view bytes, NewFileMode mode) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return SystemFailure(EISDIR);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.Valid()) return SystemFailure(errno);
  return ReplaceFileAt(folderFd.Get(), name, bytes, mode);
}

}  // namespace linux_host
