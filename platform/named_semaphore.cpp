// Each semaphore is a small file whose open file description locks the kernel drops when the
// last descriptor of a handle goes, also when its process is killed:
// - every handle holds a shared lock on the holder byte, so a creator that can lock it
//   exclusively knows that no handle is open anywhere and starts the count afresh;
// - every change of the count happens under an exclusive lock on the gate byte;
// - the count and the maximum are kept in the file after the lock bytes.
// The file itself stays behind; it means nothing while no handle holds it.
#include "named_semaphore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "handle_table.h"
#include "last_error.h"
#include "win_api.h"
#include "unique_fd.h"

namespace win {
namespace {

constexpr off_t holderByte = 0;
constexpr off_t gateByte = 1;
constexpr off_t recordOffset = 16;
constexpr std::uint32_t recordMagic = 0x534d5451;  // "QTMS"
constexpr auto waitStep = std::chrono::milliseconds(10);

struct Record {
  std::uint32_t magic = recordMagic;
  LONG count = 0;
  LONG maximum = 0;
};

bool Valid(const Record& record) {
  return record.magic == recordMagic && record.maximum > 0 && record.count >= 0 &&
         record.count <= record.maximum;
}

// Places or removes an open file description lock on one byte; waits for it when asked.
bool LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The gate: held while the count is read and changed.
class Gate {
 public:
  explicit Gate(int fd) : fd_(fd), held_(LockByte(fd, gateByte, F_WRLCK, true)) {}
  ~Gate() {
    if (held_) LockByte(fd_, gateByte, F_UNLCK, false);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

bool ReadRecord(int fd, Record& record) {
  return ::pread(fd, &record, sizeof record, recordOffset) == sizeof record;
}

bool WriteRecord(int fd, const Record& record) {
  return ::pwrite(fd, &record, sizeof record, recordOffset) == sizeof record;
}

class SemaphoreObject : public HandleObject {
 public:
  explicit SemaphoreObject(UniqueFd fd) : fd_(std::move(fd)) {}
  int Fd() const { return fd_.Get(); }
  // Descriptions are per handle, so the gate keeps processes and handles apart; this keeps apart
  // the threads that share one handle.
  std::mutex& Mutex() { return mutex_; }

 private:
  UniqueFd fd_;
  std::mutex mutex_;
};

struct FolderSetting {
  std::mutex mutex;
  std::string folder;
};

FolderSetting& TheFolderSetting() {
  static auto* setting = std::make_unique<FolderSetting>().release();
  return *setting;
}

bool IsOwnDirectory(const char* path) {
  struct stat info {};
  return path != nullptr && path[0] == '/' && ::stat(path, &info) == 0 &&
         S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The name as a file name: letters, digits, '_', '-' and '.' stay, any other byte is %XX.
std::string FileNameFor(const std::string& name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string file = "disktest-" + std::to_string(::geteuid()) + "-sem-";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' || byte == '.';
    if (plain) {
      file += c;
    } else {
      file += '%';
      file += hex[byte >> 4];
      file += hex[byte & 0xF];
    }
  }
  return file;
}

// Opens the semaphore's file, never through a link and never one of another user.
UniqueFd OpenSemaphoreFile(const std::string& name) {
  const std::string path = SemaphoreFolder() + "/" + FileNameFor(name);
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid()) {
    FailWithErrno(errno);
    return {};
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    FailWithErrno(errno);
    return {};
  }
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    FailWith(ERROR_ACCESS_DENIED);
    return {};
  }
  return fd;
}

std::shared_ptr<SemaphoreObject> SemaphoreOf(HANDLE handle) {
  return LookupHandleAs<SemaphoreObject>(handle);
}

// Takes one from the count if it is above 0.
bool TryTake(SemaphoreObject& semaphore, bool& failed) {
  std::lock_guard lock(semaphore.Mutex());
  const Gate gate(semaphore.Fd());
  Record record;
  if (!gate.Held() || !ReadRecord(semaphore.Fd(), record) || !Valid(record)) {
    failed = true;
    return false;
  }
  if (record.count == 0) return false;
  --record.count;
  if (!WriteRecord(semaphore.Fd(), record)) {
    failed = true;
    return false;
  }
  return true;
}

}  // namespace

void SetSemaphoreFolder(const std::string& folder) {
  FolderSetting& setting = TheFolderSetting();
  std::lock_guard lock(setting.mutex);
  setting.folder = folder;
}

std::string SemaphoreFolder() {
  {
    FolderSetting& setting = TheFolderSetting();
    std::lock_guard lock(setting.mutex);
    if (!setting.folder.empty()) return setting.folder;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return IsOwnDirectory(runtime) ? std::string(runtime) : std::string("/dev/shm");
}

HANDLE CreateSemaphoreA(void*, LONG initialCount, LONG maximumCount, const char* name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount || name == nullptr ||
      *name == '\0') {
    FailWith(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UniqueFd fd = OpenSemaphoreFile(name);
  if (!fd.Valid()) return 0;

  bool existed = true;
  {
    const Gate gate(fd.Get());
    if (!gate.Held()) {
      FailWithErrno(errno);
      return 0;
    }
    Record record;
    // An exclusive hold succeeds only when no handle is open anywhere: start afresh.
    if (LockByte(fd.Get(), holderByte, F_WRLCK, false) || !ReadRecord(fd.Get(), record) ||
        !Valid(record)) {
      existed = false;
      record = Record{recordMagic, initialCount, maximumCount};
      if (!WriteRecord(fd.Get(), record)) {
        FailWithErrno(errno);
        return 0;
      }
    }
    // Converting to a shared hold is one step: no creator can slip in between.
    if (!LockByte(fd.Get(), holderByte, F_RDLCK, false)) {
      FailWithErrno(errno);
      return 0;
    }
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return RegisterHandle(std::make_shared<SemaphoreObject>(std::move(fd)));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  const auto object = SemaphoreOf(semaphore);
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  if (releaseCount <= 0) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(object->Mutex());
  const Gate gate(object->Fd());
  if (!gate.Held()) return FailWithErrno(errno);
  Record record;
  if (!ReadRecord(object->Fd(), record) || !Valid(record)) return FailWith(ERROR_GEN_FAILURE);
  if (releaseCount > record.maximum - record.count) return FailWith(ERROR_TOO_MANY_POSTS);
  const LONG previous = record.count;
  record.count += releaseCount;
  if (!WriteRecord(object->Fd(), record)) return FailWithErrno(errno);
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
    bool failed = false;
    if (TryTake(*semaphore, failed)) return WAIT_OBJECT_0;
    if (failed) {
      FailWith(ERROR_GEN_FAILURE);
      return WAIT_FAILED;
    }
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) {
      return WAIT_TIMEOUT;
    }
    std::this_thread::sleep_for(waitStep);
  }
}

}  // namespace win
