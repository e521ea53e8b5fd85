// Each post is a small file of its own in the posts' folder, named after the posts and locked by
// an open file description lock that only its owner holds. The count is the number of such files
// whose lock is held: the kernel drops the lock when the owner's descriptor goes, also when its
// process is killed, so nothing written in a file can make the count wrong, and a user who may
// not remove another's file (sticky folder) can only add posts of their own.
#include "platform/instance_posts.h"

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
#include <variant>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace platform {

using linux_host::UniqueFd;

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

}  // namespace

class InstancePosts::State {
 public:
  State(std::vector<UniqueFd> folders, std::string prefix, std::int32_t maximum)
      : folders_(std::move(folders)), prefix_(std::move(prefix)), maximum_(maximum) {}
  // Every folder is read; a post goes in the first that takes it.
  const std::vector<UniqueFd>& Folders() const { return folders_; }
  const std::string& Prefix() const { return prefix_; }
  std::int32_t Maximum() const { return maximum_; }
  // Keeps apart the threads that share the owner; guards its posts.
  std::mutex& Mutex() { return mutex_; }
  std::vector<PostFile>& Own() { return own_; }

 private:
  std::vector<UniqueFd> folders_;  // before the posts, which remove their files through them
  std::string prefix_;
  std::int32_t maximum_;
  std::mutex mutex_;
  std::vector<PostFile> own_;
};

namespace {

using State = InstancePosts::State;

PostsError SystemError(int error) { return {PostsError::Kind::System, error}; }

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

std::variant<UniqueFd, PostsError> OpenFolder(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) return SystemError(errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !IsSafeFolder(info)) {
    return PostsError{PostsError::Kind::UnsafeFolder};
  }
  return fd;
}

// Every folder of the posts, or why one of them cannot be opened: a folder that cannot be read
// could hide an instance.
std::variant<std::vector<UniqueFd>, PostsError> OpenFolders(
    const std::vector<std::string>& paths) {
  std::vector<UniqueFd> folders;
  for (const std::string& path : paths) {
    std::variant<UniqueFd, PostsError> fd = OpenFolder(path);
    if (const auto* error = std::get_if<PostsError>(&fd)) return *error;
    folders.push_back(std::move(std::get<UniqueFd>(fd)));
  }
  return folders;
}

// The start of the post files' names: letters, digits, '_', '-' and '.' of the posts's name
// stay, any other byte is %XX.
std::string PostPrefix(std::string_view name) {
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

// A new post in folder, its file created, never through a link, and locked.
std::variant<PostFile, PostsError> MakePostIn(const std::string& prefix, int folder) {
  for (int attempt = 0; attempt < postNameAttempts; ++attempt) {
    std::string name = prefix + RandomSuffix();
    UniqueFd fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         postMode));
    if (!fd.Valid()) {
      if (errno == EEXIST) continue;
      return SystemError(errno);
    }
    // The mode again past the umask: every user must be able to see the lock.
    if (::fchmod(fd.Get(), postMode) != 0 || !LockPost(fd.Get())) {
      const int error = errno;
      ::unlinkat(folder, name.c_str(), 0);
      return SystemError(error);
    }
    return PostFile(folder, std::move(name), std::move(fd));
  }
  return PostsError{PostsError::Kind::NoFreeName};
}

// A new post in the first folder that takes one: a folder that others filled (any user can
// fill /dev/shm) passes the post on to the next, which every instance reads as well. The last
// folder's error when none takes it.
std::variant<PostFile, PostsError> MakePost(const State& state) {
  std::variant<PostFile, PostsError> post = PostsError{};
  for (const UniqueFd& folder : state.Folders()) {
    post = MakePostIn(state.Prefix(), folder.Get());
    if (std::holds_alternative<PostFile>(post)) return post;
  }
  return post;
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

// The live posts of the name in folder that this owner does not hold, counted up to limit.
// What cannot be looked at counts as live: a fault may hold a restart back, never allow one.
// Files of holders that died are removed on the way where this user may.
std::int32_t OtherLivePostsIn(State& state, int folderFd, std::int32_t limit) {
  const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return limit;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listing), ::closedir);
  if (!folder) {
    ::close(listing);
    return limit;
  }
  std::int32_t count = 0;
  while (count < limit) {
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) return errno == 0 ? count : limit;
    const std::string_view name = entry->d_name;
    if (!name.starts_with(state.Prefix()) || IsOwnPost(state.Own(), name)) continue;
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

// The live posts of the name in all its folders that this owner does not hold, counted up
// to limit.
std::int32_t OtherLivePosts(State& state, std::int32_t limit) {
  std::int32_t count = 0;
  for (const UniqueFd& folder : state.Folders()) {
    if (count >= limit) break;
    count += OtherLivePostsIn(state, folder.Get(), limit - count);
  }
  return count;
}

// Adds count posts of the owner; with those added taken back when one cannot be made.
std::optional<PostsError> AddPosts(State& state, std::int32_t count) {
  std::vector<PostFile>& own = state.Own();
  const std::size_t before = own.size();
  for (std::int32_t i = 0; i < count; ++i) {
    std::variant<PostFile, PostsError> post = MakePost(state);
    if (const auto* error = std::get_if<PostsError>(&post)) {
      own.erase(own.begin() + static_cast<std::ptrdiff_t>(before), own.end());
      return *error;
    }
    own.push_back(std::move(std::get<PostFile>(post)));
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> MachinePostsFolders() {
  if (const char* test = TestPostsFolder(); test != nullptr && *test != '\0') return {test};
  std::vector<std::string> folders;
  for (const char* machine : {"/dev/shm", "/run/lock"}) {
    if (IsMachineFolder(machine)) folders.emplace_back(machine);
  }
  // Where the machine has neither, opening the last one says why.
  if (folders.empty()) folders.emplace_back("/run/lock");
  return folders;
}

PostsOpening InstancePosts::Open(const std::vector<std::string>& folderPaths,
                                 std::string_view name, std::int32_t maximum,
                                 std::int32_t firstPosts) {
  if (folderPaths.empty() || maximum <= 0 || firstPosts < 0 || firstPosts > maximum ||
      name.empty()) {
    return PostsError{PostsError::Kind::BadArguments};
  }
  std::variant<std::vector<UniqueFd>, PostsError> folders = OpenFolders(folderPaths);
  if (const auto* error = std::get_if<PostsError>(&folders)) return *error;
  auto state = std::make_unique<State>(std::move(std::get<std::vector<UniqueFd>>(folders)),
                                       PostPrefix(name), maximum);
  const bool existed = OtherLivePosts(*state, 1) > 0;
  if (!existed) {
    if (const std::optional<PostsError> error = AddPosts(*state, firstPosts)) return *error;
  }
  return InstancePosts(std::move(state), existed);
}

InstancePosts::InstancePosts(std::unique_ptr<State> state, bool existed)
    : state_(std::move(state)), existed_(existed) {}
InstancePosts::InstancePosts(InstancePosts&&) noexcept = default;
InstancePosts& InstancePosts::operator=(InstancePosts&&) noexcept = default;
InstancePosts::~InstancePosts() = default;

PostResult InstancePosts::Post(std::int32_t count) {
  if (!state_ || count <= 0) return PostsError{PostsError::Kind::BadArguments};
  std::lock_guard lock(state_->Mutex());
  const auto held = static_cast<std::int32_t>(
      std::min<std::size_t>(state_->Own().size(), state_->Maximum()));
  // Posting before counting: of two owners that post at once, each sees the other.
  if (const std::optional<PostsError> error = AddPosts(*state_, count)) return *error;
  const std::int32_t previous =
      std::min(held + OtherLivePosts(*state_, state_->Maximum()), state_->Maximum());
  if (count > state_->Maximum() - previous) return PostsError{PostsError::Kind::TooManyPosts};
  return previous;
}

bool InstancePosts::TakeBack(std::chrono::milliseconds wait) {
  if (!state_) return false;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    {
      std::lock_guard lock(state_->Mutex());
      if (!state_->Own().empty()) {
        state_->Own().pop_back();
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(waitStep);
  }
}

}  // namespace platform
