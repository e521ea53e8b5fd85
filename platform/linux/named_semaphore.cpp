// Each post is a small file of its own in the semaphores' folder, named after the semaphore and
// locked by an open file description lock that only its handle holds. The count is the number
// of such files whose lock is held: the kernel drops the lock when the handle's descriptor goes,
// also when its process is killed, so nothing written in a file can make the count wrong, and a
// user who may not remove another's file (sticky folder) can only add posts of their own.
#include "platform/named_semaphore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/handle_table.h"
#include "platform/linux/last_error.h"
#include "platform/linux/unique_fd.h"
#include "platform/win_api.h"

namespace win {

using linux_host::UniqueFd;
using linux_host::HandleObject;
using linux_host::RegisterHandle;
using linux_host::LookupHandleAs;
using linux_host::FailWithErrno;
using linux_host::FailWith;

namespace {

constexpr auto waitStep = std::chrono::milliseconds(10);
// Readable by every user, so that every instance sees every post's lock.
constexpr mode_t postMode = 0644;
// A post file whose lock nobody holds is left by a holder that died; it is removed once it is
// this old, long past the moment between a post's creation and its lock.
constexpr std::time_t staleSeconds = 60;
constexpr int postNameAttempts = 16;

// Locks the first byte of a post file for its open file description, without waiting.
bool LockPost(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether some open file description holds the lock of the open post file; a lock that
// cannot be asked about counts as held.
bool IsHeld(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// One post: its file stays locked while the object lives and is removed when it goes.
class PostFile {
 public:
  PostFile(int folder, std::string name, UniqueFd fd)
      : folder_(folder), name_(std::move(name)), fd_(std::move(fd)) {}
  PostFile(PostFile&&) noexcept = default;
  PostFile& operator=(PostFile&& other) noexcept {
    if (this != &other) {
      Remove();
      folder_ = other.folder_;
      name_ = std::move(other.name_);
      fd_ = std::move(other.fd_);
    }
    return *this;
  }
  PostFile(const PostFile&) = delete;
  PostFile& operator=(const PostFile&) = delete;
  ~PostFile() { Remove(); }
  const std::string& Name() const { return name_; }

 private:
  // The name goes before the lock, so nobody takes the file for one that a dead holder left.
  void Remove() {
    if (!fd_.Valid()) return;
    ::unlinkat(folder_, name_.c_str(), 0);
    fd_.Reset();
  }

  int folder_;
  std::string name_;
  UniqueFd fd_;
};

class SemaphoreObject : public HandleObject {
 public:
  SemaphoreObject(std::vector<UniqueFd> folders, std::string prefix, LONG maximum)
      : folders_(std::move(folders)), prefix_(std::move(prefix)), maximum_(maximum) {}
  // Every folder is read; a post goes in the first that takes it.
  const std::vector<UniqueFd>& Folders() const { return folders_; }
  const std::string& Prefix() const { return prefix_; }
  LONG Maximum() const { return maximum_; }
  // Keeps apart the threads that share the handle; guards the posts.
  std::mutex& Mutex() { return mutex_; }
  std::vector<PostFile>& Posts() { return posts_; }

 private:
  std::vector<UniqueFd> folders_;  // before the posts, which remove their files through them
  std::string prefix_;
  LONG maximum_;
  std::mutex mutex_;
  std::vector<PostFile> posts_;
};

struct FolderSetting {
  std::mutex mutex;
  std::string folder;
};

FolderSetting& TheFolderSetting() {
  static auto* setting = std::make_unique<FolderSetting>().release();
  return *setting;
}

// A folder where nobody but its owner, or the owner of a file, can remove a post file: sticky,
// or writable by nobody but this user or root.
bool IsSafeFolder(const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return false;
  if (info.st_mode & S_ISVTX) return true;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
         (info.st_uid == ::geteuid() || info.st_uid == 0);
}

bool IsMachineFolder(const char* path) {
  struct stat info {};
  return ::lstat(path, &info) == 0 && IsSafeFolder(info) && info.st_uid == 0;
}

UniqueFd OpenFolder(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) {
    FailWithErrno(errno);
    return {};
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !IsSafeFolder(info)) {
    FailWith(ERROR_ACCESS_DENIED);
    return {};
  }
  return fd;
}

// Every folder of the semaphores, or none when one of them cannot be opened: a folder that
// cannot be read could hide an instance.
std::vector<UniqueFd> OpenFolders() {
  std::vector<UniqueFd> folders;
  for (const std::string& path : SemaphoreFolders()) {
    UniqueFd fd = OpenFolder(path);
    if (!fd.Valid()) return {};
    folders.push_back(std::move(fd));
  }
  return folders;
}

// The start of the post files' names: letters, digits, '_', '-' and '.' of the semaphore's name
// stay, any other byte is %XX.
std::string PostPrefix(const std::string& name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string prefix = "disktest-sem-";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || byte == '.';
    if (plain) {
      prefix += c;
    } else {
      prefix += '%';
      prefix += hex[byte >> 4];
      prefix += hex[byte & 0xF];
    }
  }
  return prefix + "#post-";
}

std::string RandomSuffix() {
  static constexpr char hex[] = "0123456789abcdef";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t value = generator();
  std::string suffix;
  for (int i = 0; i < 16; ++i, value >>= 4) suffix += hex[value & 0xF];
  return suffix;
}

// A new post of the semaphore in folder, its file created, never through a link, and locked.
std::optional<PostFile> MakePostIn(const std::string& prefix, int folder) {
  for (int attempt = 0; attempt < postNameAttempts; ++attempt) {
    std::string name = prefix + RandomSuffix();
    UniqueFd fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         postMode));
    if (!fd.Valid()) {
      if (errno == EEXIST) continue;
      FailWithErrno(errno);
      return std::nullopt;
    }
    // The mode again past the umask: every user must be able to see the lock.
    if (::fchmod(fd.Get(), postMode) != 0 || !LockPost(fd.Get())) {
      FailWithErrno(errno);
      ::unlinkat(folder, name.c_str(), 0);
      return std::nullopt;
    }
    return PostFile(folder, std::move(name), std::move(fd));
  }
  FailWith(ERROR_FILE_EXISTS);
  return std::nullopt;
}

// A new post in the first folder that takes one: a folder that others filled (any user can
// fill /dev/shm) passes the post on to the next, which every instance reads as well.
std::optional<PostFile> MakePost(SemaphoreObject& semaphore) {
  for (const UniqueFd& folder : semaphore.Folders()) {
    if (std::optional<PostFile> post = MakePostIn(semaphore.Prefix(), folder.Get())) return post;
  }
  return std::nullopt;
}

bool IsOwnPost(const std::vector<PostFile>& own, std::string_view name) {
  return std::any_of(own.begin(), own.end(),
                     [&](const PostFile& post) { return post.Name() == name; });
}

// Whether an open of a post file failed because of what lies at the name (gone, a link, not
// readable, a FIFO without writer) rather than because this process ran short of something.
bool IsNotAPost(int error) {
  return error == ENOENT || error == ELOOP || error == EACCES || error == EPERM || error == ENXIO;
}

// The live posts of the semaphore in folder that this handle does not hold, counted up to limit.
// What cannot be looked at counts as live: a fault may hold a restart back, never allow one.
// Files of holders that died are removed on the way where this user may.
LONG OtherLivePostsIn(SemaphoreObject& semaphore, int folderFd, LONG limit) {
  const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return limit;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listing), ::closedir);
  if (!folder) {
    ::close(listing);
    return limit;
  }
  LONG count = 0;
  while (count < limit) {
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) return errno == 0 ? count : limit;
    const std::string_view name = entry->d_name;
    if (!name.starts_with(semaphore.Prefix()) || IsOwnPost(semaphore.Posts(), name)) continue;
    const UniqueFd fd(::openat(folderFd, entry->d_name,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
      if (!IsNotAPost(errno)) ++count;
      continue;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (IsHeld(fd.Get())) {
      ++count;
    } else if (std::time(nullptr) - info.st_mtime > staleSeconds) {
      ::unlinkat(folderFd, entry->d_name, 0);
    }
  }
  return count;
}

// The live posts of the semaphore in all its folders that this handle does not hold, counted up
// to limit.
LONG OtherLivePosts(SemaphoreObject& semaphore, LONG limit) {
  LONG count = 0;
  for (const UniqueFd& folder : semaphore.Folders()) {
    if (count >= limit) break;
    count += OtherLivePostsIn(semaphore, folder.Get(), limit - count);
  }
  return count;
}

std::shared_ptr<SemaphoreObject> SemaphoreOf(HANDLE handle) {
  return LookupHandleAs<SemaphoreObject>(handle);
}

// Adds count posts to the handle; false, with those added taken back, when one cannot be made.
bool AddPosts(SemaphoreObject& semaphore, LONG count) {
  std::vector<PostFile>& posts = semaphore.Posts();
  const std::size_t before = posts.size();
  for (LONG i = 0; i < count; ++i) {
    std::optional<PostFile> post = MakePost(semaphore);
    if (!post) {
      posts.erase(posts.begin() + static_cast<std::ptrdiff_t>(before), posts.end());
      return false;
    }
    posts.push_back(std::move(*post));
  }
  return true;
}

}  // namespace

void SetSemaphoreFolder(const std::string& folder) {
  FolderSetting& setting = TheFolderSetting();
  std::lock_guard lock(setting.mutex);
  setting.folder = folder;
}

std::vector<std::string> SemaphoreFolders() {
  {
    FolderSetting& setting = TheFolderSetting();
    std::lock_guard lock(setting.mutex);
    if (!setting.folder.empty()) return {setting.folder};
  }
  if (const char* test = TestSemaphoreFolder(); test != nullptr && *test != '\0') return {test};
  std::vector<std::string> folders;
  for (const char* machine : {"/dev/shm", "/run/lock"}) {
    if (IsMachineFolder(machine)) folders.emplace_back(machine);
  }
  // Where the machine has neither, opening the last one says why.
  if (folders.empty()) folders.emplace_back("/run/lock");
  return folders;
}

std::string SemaphoreFolder() { return SemaphoreFolders().front(); }

HANDLE CreateSemaphoreA(void*, LONG initialCount, LONG maximumCount, const char* name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount || name == nullptr ||
      *name == '\0') {
    FailWith(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<UniqueFd> folders = OpenFolders();
  if (folders.empty()) return 0;
  auto semaphore =
      std::make_shared<SemaphoreObject>(std::move(folders), PostPrefix(name), maximumCount);
  const bool existed = OtherLivePosts(*semaphore, 1) > 0;
  if (!existed && !AddPosts(*semaphore, initialCount)) return 0;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return RegisterHandle(std::move(semaphore));
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount) {
  const auto semaphore = SemaphoreOf(handle);
  if (!semaphore) return FailWith(ERROR_INVALID_HANDLE);
  if (releaseCount <= 0) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(semaphore->Mutex());
  const auto held = static_cast<LONG>(
      std::min<std::size_t>(semaphore->Posts().size(), semaphore->Maximum()));
  // Posting before counting: of two handles that post at once, each sees the other.
  if (!AddPosts(*semaphore, releaseCount)) return FALSE;
  const LONG previous =
      std::min(held + OtherLivePosts(*semaphore, semaphore->Maximum()), semaphore->Maximum());
  if (releaseCount > semaphore->Maximum() - previous) return FailWith(ERROR_TOO_MANY_POSTS);
  if (previousCount != nullptr) *previousCount = previous;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  const auto semaphore = SemaphoreOf(object);
  if (!semaphore) {
    FailWith(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    {
      std::lock_guard lock(semaphore->Mutex());
      if (!semaphore->Posts().empty()) {
        semaphore->Posts().pop_back();
        return WAIT_OBJECT_0;
      }
    }
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) {
      return WAIT_TIMEOUT;
    }
    std::this_thread::sleep_for(waitStep);
  }
}

}  // namespace win
