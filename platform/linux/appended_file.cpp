#include "platform/host/appended_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/linux/unique_fd.h"
#include "platform/linux/whole_file.h"

namespace linux_host {
namespace {

constexpr NewFileMode ownerOnly{0600, true};

class FdAppendedFile final : public AppendedFile {
 public:
  explicit FdAppendedFile(UniqueFd fd) : fd_(std::move(fd)) {}

  platform::Status Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.Get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return platform::ErrorOfErrno(written < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fdatasync(fd_.Get()) != 0) return platform::ErrorOfErrno(errno);
    return platform::Done{};
  }

 private:
  UniqueFd fd_;
};

// Opened without following a link and without blocking on a FIFO; only a regular file.
platform::Result<UniqueFd> OpenRegular(int folderFd, const std::string& name, int flags,
                                       struct stat& info) {
  UniqueFd fd(::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return platform::ErrorOfErrno(errno);
  if (::fstat(fd.Get(), &info) != 0) return platform::ErrorOfErrno(errno);
  if (!S_ISREG(info.st_mode)) return platform::ErrorOfErrno(EINVAL);
  return fd;
}

// The folder a path names its file in, and the file's name there.
struct FolderAndName {
  UniqueFd folder;
  std::string name;
};

std::optional<FolderAndName> Split(const std::filesystem::path& path) {
  FolderAndName split{UniqueFd(), path.filename().string()};
  if (split.name.empty() || split.name == "." || split.name == "..") {
    errno = EISDIR;
    return std::nullopt;
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  split.folder.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!split.folder.Valid()) return std::nullopt;
  return split;
}

}  // namespace

std::variant<std::unique_ptr<AppendedFile>, FileReplacementFailure> CreateAppendedFileAt(
    int folderFd, const std::string& name, std::string_view first) {
  if (auto failure = ReplaceFileAt(folderFd, name, first, ownerOnly)) return *failure;
  struct stat info {};
  auto fd = OpenRegular(folderFd, name, O_WRONLY | O_APPEND, info);
  if (!fd) return FileReplacementFailure{FileReplacementFailure::Kind::System, fd.Error().errnoValue};
  // Swapped for another file between the rename and the open: not the one just made.
  if (info.st_uid != ::geteuid() || info.st_nlink != 1 ||
      info.st_size != static_cast<off_t>(first.size())) {
    return FileReplacementFailure{FileReplacementFailure::Kind::OwnedByAnother, 0};
  }
  return std::make_unique<FdAppendedFile>(std::move(*fd));
}

std::variant<std::unique_ptr<AppendedFile>, FileReplacementFailure> CreateAppendedFile(
    const std::filesystem::path& path, std::string_view first) {
  const auto split = Split(path);
  if (!split) return FileReplacementFailure{FileReplacementFailure::Kind::System, errno};
  return CreateAppendedFileAt(split->folder.Get(), split->name, first);
}

platform::Result<std::string> ReadBoundedFileAt(int folderFd, const std::string& name,
                                                std::int64_t maxBytes) {
  struct stat info {};
  auto fd = OpenRegular(folderFd, name, O_RDONLY, info);
  if (!fd) return fd.Error();
  if (info.st_size > maxBytes) return platform::ErrorOfErrno(EFBIG);
  return ReadToEnd(fd->Get(), static_cast<std::size_t>(info.st_size));
}

platform::Result<std::string> ReadBoundedFile(const std::filesystem::path& path,
                                              std::int64_t maxBytes) {
  const auto split = Split(path);
  if (!split) return platform::ErrorOfErrno(errno);
  return ReadBoundedFileAt(split->folder.Get(), split->name, maxBytes);
}

}  // namespace linux_host
