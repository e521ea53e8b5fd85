/*
 * Creates a file that grows only at its end, syncing each append before reporting it done, and
 * reads a file back whole up to a size limit. The functions that take a path split it into an open
 * folder and a bare name and pass both to their At counterparts, which look the name up relative
 * to that folder. Creation puts the first bytes in place by replacing the file, then opens the
 * result for appending and checks what it opened. Split leaves its reason in errno, so its callers
 * must read errno before any other call.
 */
#include "platform/host/appended_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "platform/linux/whole_file.h"

namespace linux_host {
namespace {

constexpr NewFileMode ownerOnly{0600, true};

class FdAppendedFile final : public AppendedFile {
 public:
  explicit FdAppendedFile(UniqueFd fd) : fd_(std::move(fd)) {}

  platform::Status Append(std::string_view bytes) override {
    const std::span<const std::byte> one[] = {std::as_bytes(std::span(bytes))};
    return Append(one);
  }

  // Writes the pieces in order as one run of bytes, then syncs once for all of them. A failure may
  // leave part of the run in the file, since nothing is taken back.
  platform::Status Append(std::span<const std::span<const std::byte>> pieces) override {
    std::vector<iovec> left;
    for (const auto piece : pieces) {
      // With empty pieces left out, a writev that returns 0 means no progress, which is answered
      // below as ENOSPC instead of looping forever. iovec has no const form, but writev only reads
      // the bytes.
      if (!piece.empty()) left.push_back({const_cast<std::byte*>(piece.data()), piece.size()});
    }
    std::size_t first = 0;
    while (first < left.size()) {
      // One writev takes at most IOV_MAX pieces; with a limit of 1024, 2500 pieces need at least
      // three calls.
      const auto count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
      const ssize_t written = ::writev(fd_.Get(), left.data() + first, count);
      if (written < 0 && errno == EINTR) continue;
      // The retry happens at most once: after it O_DIRECT is gone, DropUnbuffered answers false,
      // and a second EINVAL is returned as the error.
      if (written < 0 && errno == EINVAL && DropUnbuffered()) continue;
      if (written <= 0) return platform::ErrorOfErrno(written < 0 ? errno : ENOSPC);
      // Past the pieces written whole, and into the one written in part.
      auto done = static_cast<std::size_t>(written);
      while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
      // For pieces of 10 and 20 bytes with 15 written, the first is passed over, done falls to 5,
      // and the second goes on from its byte 5 with 15 left.
      if (first < left.size()) {
        left[first].iov_base = static_cast<std::byte*>(left[first].iov_base) + done;
        left[first].iov_len -= done;
      }
    }
    if (::fdatasync(fd_.Get()) != 0) return platform::ErrorOfErrno(errno);
    return platform::Done{};
  }

 private:
  // Pieces that the file's medium takes unbuffered in no other sizes or places go through the
  // cache instead; false when they already did.
  bool DropUnbuffered() {
    const int flags = ::fcntl(fd_.Get(), F_GETFL);
    if (flags < 0 || (flags & O_DIRECT) == 0) return false;
    return ::fcntl(fd_.Get(), F_SETFL, flags & ~O_DIRECT) == 0;
  }

  UniqueFd fd_;
};

// The folder a path names its file in, and the file's name there.
struct FolderAndName {
  UniqueFd folder;
  std::string name;
};

// A path such as "logs/" has an empty file name and is refused like "." and "..", with errno set
// to EISDIR because the callers build their answer from errno. A bare "a.log" has no parent, so
// its folder is the current one.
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
    int folderFd, const std::string& name, std::string_view first, Appending appending) {
  if (auto failure = ReplaceFileAt(folderFd, name, first, ownerOnly)) return *failure;
  struct stat info {};
  const int direct = appending == Appending::Unbuffered ? O_DIRECT : 0;
  auto fd = OpenRegular(folderFd, name, O_WRONLY | O_APPEND | direct, info);
  // A file system that takes no unbuffered writes takes them through its cache.
  if (!fd && direct != 0 && fd.Error().errnoValue == EINVAL) {
    // Only the open is repeated: the file and its first bytes are already in place.
    fd = OpenRegular(folderFd, name, O_WRONLY | O_APPEND, info);
  }
  if (!fd) return FileReplacementFailure{FileReplacementFailure::Kind::System, fd.Error().errnoValue};
  // Swapped for another file between the rename and the open: not the one just made.
  if (info.st_uid != ::geteuid() || info.st_nlink != 1 ||
      info.st_size != static_cast<off_t>(first.size())) {
    return FileReplacementFailure{FileReplacementFailure::Kind::OwnedByAnother, 0};
  }
  return std::make_unique<FdAppendedFile>(std::move(*fd));
}

std::variant<std::unique_ptr<AppendedFile>, FileReplacementFailure> CreateAppendedFile(
    const std::filesystem::path& path, std::string_view first, Appending appending) {
  const auto split = Split(path);
  if (!split) return FileReplacementFailure{FileReplacementFailure::Kind::System, errno};
  return CreateAppendedFileAt(split->folder.Get(), split->name, first, appending);
}

platform::Result<std::string> ReadBoundedFileAt(int folderFd, const std::string& name,
                                                std::int64_t maxBytes) {
  struct stat info {};
  auto fd = OpenRegular(folderFd, name, O_RDONLY, info);
  if (!fd) return fd.Error();
  // Checked before any content is read, so an oversized file costs no memory; a file of exactly
  // maxBytes is accepted.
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
