// A FUSE file system for tests that plays a bad medium. It serves one file, kept in an image
// file outside the mount, and from its options fails reads or writes of chosen byte ranges,
// gives wrong data in chosen ranges, or claims more room than it stores (wrapping or dropping
// what lies beyond).
//
//   fault_fs MOUNTPOINT --image PATH --name NAME --capacity N [--store M] [--lose wrap|drop]
//            [--length L] [--others U] [--read-error A+L] [--write-error A+L]
//            [--no-space A+L] [--flip A+L] [--zero A+L] [--ones A+L] [--hang A+L]
//            [--keep-cache yes]
//
// Numbers are bytes. The file system claims N bytes (its statfs and the largest the file may
// grow); it stores the first M (default N) in the image. Offset o at or beyond M lands on
// o mod M (wrap) or is lost: writes there vanish and reads give zeros (drop). The file starts
// L bytes long (default: the image's size, at most N). --others says that U bytes of other
// files fill the medium before the file: its byte o lives at medium offset U + o, it may grow
// to N - U, and statfs counts U as used. A read or write that touches an error
// range fails with EIO and moves nothing, a write that touches a no-space range with ENOSPC
// (the room went to someone else after statfs counted it); data read in a flip range has the
// lowest bit of every byte turned over, in a zero range reads 0, in a ones range 0xFF. A read that touches a hang
// range never answers, as on a dying device (it says "fault_fs: a read hangs" on stderr), until
// the file system is told to end. With --keep-cache the kernel keeps the file's page cache
// across opens, as a local file system does, so what was written reads back from memory until
// it is dropped. M need not be a whole number of blocks or pages: a wrap or a drop falls where
// it says, to the byte. Runs in the foreground on one thread, so the order of requests is the
// order they arrive in; the mount goes with the process.
#define FUSE_USE_VERSION 31

#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Range {
  std::uint64_t begin;
  std::uint64_t end;  // one past the last byte
  bool Touches(std::uint64_t offset, std::uint64_t length) const {
    return offset < end && begin < offset + length;
  }
};

enum class Loss { Wrap, Drop };

struct Medium {
  int image = -1;
  std::string name;  // "/" + the served file's name
  std::uint64_t capacity = 0;
  std::uint64_t stored = 0;
  Loss loss = Loss::Wrap;
  std::uint64_t length = 0;
  bool keepCache = false;
  std::uint64_t others = 0;
  std::vector<Range> readErrors, writeErrors, noSpace, flips, zeros, ones, hangs;
};

Medium medium;

bool Touched(const std::vector<Range>& ranges, std::uint64_t offset, std::uint64_t length) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const Range& r) { return r.Touches(offset, length); });
}

// Calls change for each byte of data (which starts at offset) inside one of ranges.
template <typename Change>
void ForEachByteIn(const std::vector<Range>& ranges, std::uint64_t offset, char* data,
                   std::uint64_t length, Change change) {
  for (const Range& range : ranges) {
    const std::uint64_t from = std::max(range.begin, offset);
    const std::uint64_t to = std::min(range.end, offset + length);
    for (std::uint64_t at = from; at < to; ++at) change(data[at - offset]);
  }
}

// Where byte offset lives in the image; false when the medium does not keep it.
bool StoredAt(std::uint64_t offset, std::uint64_t& where) {
  if (offset < medium.stored) {
    where = offset;
    return true;
  }
  if (medium.loss == Loss::Drop || medium.stored == 0) return false;
  where = offset % medium.stored;
  return true;
}

// Moves one byte run that does not cross the stored size or a multiple of it.
std::uint64_t RunLength(std::uint64_t offset, std::uint64_t length) {
  if (medium.stored == 0) return length;
  const std::uint64_t toBoundary = medium.stored - offset % medium.stored;
  return std::min(length, toBoundary);
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof(*st));
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0777;
    st->st_nlink = 2;
    return 0;
  }
  if (medium.name != path) return -ENOENT;
  st->st_mode = S_IFREG | 0666;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(medium.length);
  st->st_blksize = 4096;
  st->st_blocks = static_cast<blkcnt_t>((medium.length + 511) / 512);
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOTDIR;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, medium.name.c_str() + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if (medium.name != path) return -ENOENT;
  if (fi->flags & O_TRUNC) medium.length = 0;
  // Without --keep-cache every open reads the medium again, as a verify after a write must.
  fi->keep_cache = medium.keepCache ? 1 : 0;
  // A close would wait for the one thread while a read hangs on it.
  fi->noflush = medium.hangs.empty() ? 0 : 1;
  return 0;
}

int Create(const char* path, mode_t, fuse_file_info* fi) {
  if (medium.name != path) return -EACCES;
  medium.length = 0;
  fi->keep_cache = medium.keepCache ? 1 : 0;
  return 0;
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
  if (medium.name != path) return -ENOENT;
  if (size < 0 || static_cast<std::uint64_t>(size) > medium.capacity - medium.others) {
    return -EFBIG;
  }
  medium.length = static_cast<std::uint64_t>(size);
  return 0;
}

// Holds the one thread, and so every request after this one, until the file system is told to
// end (its signal handlers mark the session), looking ten times a second.
int Hang() {
  std::fprintf(stderr, "fault_fs: a read hangs\n");
  std::fflush(stderr);
  fuse_session* const session = fuse_get_session(fuse_get_context()->fuse);
  while (fuse_session_exited(session) == 0) ::poll(nullptr, 0, 100);
  return -EIO;
}

int Read(const char* path, char* data, size_t size, off_t offsetIn, fuse_file_info*) {
  if (medium.name != path) return -ENOENT;
  const auto offset = static_cast<std::uint64_t>(offsetIn);
  if (offset >= medium.length) return 0;
  const std::uint64_t length = std::min<std::uint64_t>(size, medium.length - offset);
  if (Touched(medium.hangs, offset, length)) return Hang();
  if (Touched(medium.readErrors, offset, length)) return -EIO;
  for (std::uint64_t done = 0; done < length;) {
    const std::uint64_t run = RunLength(medium.others + offset + done, length - done);
    std::uint64_t where = 0;
    if (StoredAt(medium.others + offset + done, where)) {
      const ssize_t got = ::pread(medium.image, data + done, run, static_cast<off_t>(where));
      if (got < 0) return -errno;
      // A hole at the image's end reads as zeros.
      std::memset(data + done + got, 0, run - static_cast<std::uint64_t>(got));
    } else {
      std::memset(data + done, 0, run);
    }
    done += run;
  }
  ForEachByteIn(medium.flips, offset, data, length, [](char& byte) { byte ^= 1; });
  ForEachByteIn(medium.zeros, offset, data, length, [](char& byte) { byte = 0; });
  ForEachByteIn(medium.ones, offset, data, length, [](char& byte) { byte = '\xFF'; });
  return static_cast<int>(length);
}

int Write(const char* path, const char* data, size_t size, off_t offsetIn, fuse_file_info*) {
  if (medium.name != path) return -ENOENT;
  const auto offset = static_cast<std::uint64_t>(offsetIn);
  const std::uint64_t room = medium.capacity - medium.others;
  if (offset >= room) return -ENOSPC;
  const std::uint64_t length = std::min<std::uint64_t>(size, room - offset);
  if (Touched(medium.writeErrors, offset, length)) return -EIO;
  if (Touched(medium.noSpace, offset, length)) return -ENOSPC;
  for (std::uint64_t done = 0; done < length;) {
    const std::uint64_t run = RunLength(medium.others + offset + done, length - done);
    std::uint64_t where = 0;
    if (StoredAt(medium.others + offset + done, where)) {
      const ssize_t put = ::pwrite(medium.image, data + done, run, static_cast<off_t>(where));
      if (put != static_cast<ssize_t>(run)) return put < 0 ? -errno : -EIO;
    }
    done += run;
  }
  medium.length = std::max(medium.length, offset + length);
  return static_cast<int>(length);
}

int StatFs(const char*, struct statvfs* st) {
  std::memset(st, 0, sizeof(*st));
  st->f_bsize = st->f_frsize = 4096;
  st->f_blocks = medium.capacity / 4096;
  const std::uint64_t used = std::min(medium.others + medium.length, medium.capacity);
  st->f_bfree = st->f_bavail = (medium.capacity - used) / 4096;
  st->f_namemax = 255;
  return 0;
}

void* Init(fuse_conn_info*, fuse_config* config) {
  // Sizes and names are asked afresh each time: the file changes under the kernel's eyes.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 0;
  return nullptr;
}

bool ParseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 0);
  return errno == 0 && end != text && *end == '\0';
}

bool ParseRange(const char* text, Range& range) {
  const std::string rangeText = text;
  const auto plus = rangeText.find('+');
  std::uint64_t begin = 0, length = 0;
  if (plus == std::string::npos || !ParseNumber(rangeText.substr(0, plus).c_str(), begin) ||
      !ParseNumber(rangeText.substr(plus + 1).c_str(), length)) {
    return false;
  }
  range = {begin, begin + length};
  return true;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "fault_fs: %s\n", problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no mount point");
  std::string image;
  bool lengthGiven = false, storedGiven = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage(("no value for " + option).c_str());
    const char* value = argv[++i];
    Range range{};
    bool ok = true;
    if (option == "--image") {
      image = value;
    } else if (option == "--name") {
      medium.name = std::string("/") + value;
    } else if (option == "--capacity") {
      ok = ParseNumber(value, medium.capacity);
    } else if (option == "--store") {
      ok = ParseNumber(value, medium.stored);
      storedGiven = true;
    } else if (option == "--length") {
      ok = ParseNumber(value, medium.length);
      lengthGiven = true;
    } else if (option == "--others") {
      ok = ParseNumber(value, medium.others);
    } else if (option == "--lose") {
      ok = std::strcmp(value, "wrap") == 0 || std::strcmp(value, "drop") == 0;
      medium.loss = std::strcmp(value, "drop") == 0 ? Loss::Drop : Loss::Wrap;
    } else if (option == "--keep-cache") {
      ok = std::strcmp(value, "yes") == 0;
      medium.keepCache = ok;
    } else if (option == "--read-error" && (ok = ParseRange(value, range))) {
      medium.readErrors.push_back(range);
    } else if (option == "--write-error" && (ok = ParseRange(value, range))) {
      medium.writeErrors.push_back(range);
    } else if (option == "--no-space" && (ok = ParseRange(value, range))) {
      medium.noSpace.push_back(range);
    } else if (option == "--flip" && (ok = ParseRange(value, range))) {
      medium.flips.push_back(range);
    } else if (option == "--zero" && (ok = ParseRange(value, range))) {
      medium.zeros.push_back(range);
    } else if (option == "--ones" && (ok = ParseRange(value, range))) {
      medium.ones.push_back(range);
    } else if (option == "--hang" && (ok = ParseRange(value, range))) {
      medium.hangs.push_back(range);
    } else if (ok) {
      return Usage(("unknown option " + option).c_str());
    }
    if (!ok) return Usage(("bad value for " + option).c_str());
  }
  if (image.empty() || medium.name.size() < 2 || medium.capacity == 0) {
    return Usage("--image, --name and --capacity are needed");
  }
  if (medium.others >= medium.capacity) return Usage("--others must be less than --capacity");
  if (!storedGiven) medium.stored = medium.capacity;
  medium.image = ::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (medium.image < 0)
    return Usage(("cannot open the image: " + std::string(std::strerror(errno))).c_str());
  struct stat st {};
  ::fstat(medium.image, &st);
  if (!lengthGiven) medium.length = std::min<std::uint64_t>(st.st_size, medium.capacity);

  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.create = Create;
  operations.truncate = Truncate;
  operations.read = Read;
  operations.write = Write;
  operations.statfs = StatFs;
  operations.init = Init;
  char program[] = "fault_fs";
  char foreground[] = "-f";
  char singleThread[] = "-s";
  char options[] = "-oauto_unmount,fsname=fault_fs,subtype=fault_fs";
  char* fuseArgs[] = {program, foreground, singleThread, options, argv[1], nullptr};
  return fuse_main(5, fuseArgs, &operations, nullptr);
}
