// A FUSE file system for tests that plays a bad medium. It serves one file, kept in an image
// file outside the mount, and from its options fails reads or writes of chosen byte ranges,
// gives wrong data in chosen ranges, or claims more room than it stores (wrapping or dropping
// what lies beyond).
//
//   fault_fs MOUNTPOINT --image PATH --name NAME --capacity N [--store M] [--lose wrap|drop]
//            [--length L] [--others U] [--read-error A+L] [--write-error A+L]
//            [--no-space A+L] [--flip A+L] [--zero A+L] [--ones A+L] [--hang A+L]
//            [--keep-cache yes] [--cache honest|liar|reorder] [--cache-size C]
//            [--cache-grain G] [--cache-seed S] [--cut-at-write W] [--cut-log PATH]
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
// it says, to the byte.
//
// --cache gives the medium a volatile write cache (volatile_cache.h) of pieces of G bytes
// (default 4096), at most C bytes (default: no bound; the oldest pieces go to the medium when it
// holds more); reads see it. An fsync or fdatasync of the file makes every write before it
// stable (honest), or returns at once and makes nothing stable (liar, reorder); a close is no
// flush. The power is cut before the file's W-th write (which fails), or when anything is
// written to the file ".fault_fs_cut" at the mount's root (shown in no listing): what was not
// stable is lost (reorder: each piece reaches the medium or not, by a random choice from seed S,
// default 1), the file is as long as what was stable, and from then on every read, write and
// flush of the file fails with EIO until a remount shows what the image holds. The cut writes
// --cut-log: its cause, then one line per piece not yet stable, oldest write first, "kept|dropped
// OFFSET LENGTH acknowledged|in-flight" (acknowledged: a flush returned after its last write),
// then "length L", the file's length after the cut; the log appears whole. An orderly end
// (unmount) writes the whole cache out.
//
// Runs in the foreground on one thread, so the order of requests is the order they arrive in,
// and a cut falls between two of them; the mount goes with the process.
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
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "volatile_cache.h"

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
  std::uint64_t stableLength = 0;  // how long the file is on the medium, cache aside
  std::vector<Range> readErrors, writeErrors, noSpace, flips, zeros, ones, hangs;
};

Medium medium;

// Writing anything to this file, which no listing shows, cuts the power.
constexpr const char* ControlName = "/.fault_fs_cut";

struct Power {
  bool off = false;
  std::uint64_t writes = 0;      // writes of the file so far
  std::uint64_t cutAtWrite = 0;  // the write that the cut comes before; 0: none
  std::string log;               // where the cut says what it dropped
};

Power power;
std::optional<fault_fs::VolatileCache> cache;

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

// A change of the file's length counts as stable at once; only data waits in the cache.
void TruncateTo(std::uint64_t size) {
  medium.length = size;
  medium.stableLength = size;
  if (cache) cache->Truncate(size);
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof(*st));
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0777;
    st->st_nlink = 2;
    return 0;
  }
  if (path == std::string(ControlName)) {
    st->st_mode = S_IFREG | 0222;
    st->st_nlink = 1;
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
  if (path == std::string(ControlName)) return 0;
  if (medium.name != path) return -ENOENT;
  if (fi->flags & O_TRUNC) TruncateTo(0);
  // Without --keep-cache every open reads the medium again, as a verify after a write must.
  fi->keep_cache = medium.keepCache ? 1 : 0;
  // A close would wait for the one thread while a read hangs on it.
  fi->noflush = medium.hangs.empty() ? 0 : 1;
  return 0;
}

int Create(const char* path, mode_t, fuse_file_info* fi) {
  if (path == std::string(ControlName)) return 0;
  if (medium.name != path) return -EACCES;
  TruncateTo(0);
  fi->keep_cache = medium.keepCache ? 1 : 0;
  return 0;
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
  if (path == std::string(ControlName)) return 0;
  if (medium.name != path) return -ENOENT;
  if (size < 0 || static_cast<std::uint64_t>(size) > medium.capacity - medium.others) {
    return -EFBIG;
  }
  TruncateTo(static_cast<std::uint64_t>(size));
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

// Reads length bytes of the file at offset from the image, as the medium keeps them: 0, or the
// image's -errno.
int ReadMedium(std::uint64_t offset, char* data, std::uint64_t length) {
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
  return 0;
}

// Writes length bytes of the file at offset onto the image, where the medium keeps them: 0, or
// the image's -errno (-EIO for a short write).
int WriteMedium(std::uint64_t offset, const char* data, std::uint64_t length) {
  for (std::uint64_t done = 0; done < length;) {
    const std::uint64_t run = RunLength(medium.others + offset + done, length - done);
    std::uint64_t where = 0;
    if (StoredAt(medium.others + offset + done, where)) {
      const ssize_t put = ::pwrite(medium.image, data + done, run, static_cast<off_t>(where));
      if (put != static_cast<ssize_t>(run)) return put < 0 ? -errno : -EIO;
    }
    done += run;
  }
  medium.stableLength = std::max(medium.stableLength, offset + length);
  return 0;
}

// The power goes: the cache loses what was not stable, the file is as long as what was, and
// the medium answers nothing more. What became of each piece goes to the cut log.
void CutPower(const std::string& cause) {
  if (power.off) return;
  power.off = true;
  std::vector<std::string> lines = {cause};
  if (cache) {
    const std::vector<std::string> pieces = cache->Cut();
    lines.insert(lines.end(), pieces.begin(), pieces.end());
  }
  medium.length = std::min(medium.length, medium.stableLength);
  lines.push_back("length " + std::to_string(medium.length));
  std::fprintf(stderr, "fault_fs: the power is cut (%s)\n", cause.c_str());
  if (power.log.empty()) return;
  // Whole or not at all: a test waits for the log to appear.
  const std::string partial = power.log + ".partial";
  FILE* out = std::fopen(partial.c_str(), "w");
  if (out == nullptr) return;
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
  if (std::fclose(out) == 0) std::rename(partial.c_str(), power.log.c_str());
}

int Read(const char* path, char* data, size_t size, off_t offsetIn, fuse_file_info*) {
  if (medium.name != path) return -ENOENT;
  if (power.off) return -EIO;
  const auto offset = static_cast<std::uint64_t>(offsetIn);
  if (offset >= medium.length) return 0;
  const std::uint64_t length = std::min<std::uint64_t>(size, medium.length - offset);
  if (Touched(medium.hangs, offset, length)) return Hang();
  if (Touched(medium.readErrors, offset, length)) return -EIO;
  if (const int failed = ReadMedium(offset, data, length); failed != 0) return failed;
  if (cache) cache->Overlay(offset, data, length);
  ForEachByteIn(medium.flips, offset, data, length, [](char& byte) { byte ^= 1; });
  ForEachByteIn(medium.zeros, offset, data, length, [](char& byte) { byte = 0; });
  ForEachByteIn(medium.ones, offset, data, length, [](char& byte) { byte = '\xFF'; });
  return static_cast<int>(length);
}

int Write(const char* path, const char* data, size_t size, off_t offsetIn, fuse_file_info*) {
  if (path == std::string(ControlName)) {
    CutPower("cut by the control file");
    return static_cast<int>(size);
  }
  if (medium.name != path) return -ENOENT;
  if (power.off) return -EIO;
  if (++power.writes == power.cutAtWrite) {
    CutPower("cut at write " + std::to_string(power.writes));
    return -EIO;
  }
  const auto offset = static_cast<std::uint64_t>(offsetIn);
  const std::uint64_t room = medium.capacity - medium.others;
  if (offset >= room) return -ENOSPC;
  const std::uint64_t length = std::min<std::uint64_t>(size, room - offset);
  if (Touched(medium.writeErrors, offset, length)) return -EIO;
  if (Touched(medium.noSpace, offset, length)) return -ENOSPC;
  if (!cache) {
    if (const int failed = WriteMedium(offset, data, length); failed != 0) return failed;
  } else if (!cache->Write(offset, data, length, medium.length)) {
    return -EIO;
  }
  medium.length = std::max(medium.length, offset + length);
  return static_cast<int>(length);
}

int Fsync(const char* path, int, fuse_file_info*) {
  if (path == std::string(ControlName)) return 0;
  if (medium.name != path) return -ENOENT;
  if (power.off) return -EIO;
  return !cache || cache->Flush() ? 0 : -EIO;
}

void Destroy(void*) {
  // An orderly end: a cache that still has power writes everything out.
  if (cache && !power.off) cache->Drain();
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

bool ParseCacheMode(const char* text, fault_fs::CacheMode& mode) {
  const std::string name = text;
  if (name == "honest") mode = fault_fs::CacheMode::Honest;
  else if (name == "liar") mode = fault_fs::CacheMode::Liar;
  else if (name == "reorder") mode = fault_fs::CacheMode::Reorder;
  else return false;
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
  bool lengthGiven = false, storedGiven = false, cached = false;
  fault_fs::CacheShape cacheShape;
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
    } else if (option == "--cache") {
      ok = ParseCacheMode(value, cacheShape.mode);
      cached = true;
    } else if (option == "--cache-grain") {
      ok = ParseNumber(value, cacheShape.grain) && cacheShape.grain > 0;
    } else if (option == "--cache-size") {
      ok = ParseNumber(value, cacheShape.capacity);
    } else if (option == "--cache-seed") {
      ok = ParseNumber(value, cacheShape.seed);
    } else if (option == "--cut-at-write") {
      ok = ParseNumber(value, power.cutAtWrite);
    } else if (option == "--cut-log") {
      // Made absolute here: the file system's loop runs in "/".
      power.log = std::filesystem::absolute(value).string();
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
  medium.stableLength = medium.length;
  if (cached) {
    cache.emplace(
        cacheShape,
        [](std::uint64_t offset, char* data, std::uint64_t length) {
          return ReadMedium(offset, data, length) == 0;
        },
        [](std::uint64_t offset, const char* data, std::uint64_t length) {
          return WriteMedium(offset, data, length) == 0;
        });
  }

  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.create = Create;
  operations.truncate = Truncate;
  operations.read = Read;
  operations.write = Write;
  operations.fsync = Fsync;
  operations.destroy = Destroy;
  operations.statfs = StatFs;
  operations.init = Init;
  char program[] = "fault_fs";
  char foreground[] = "-f";
  char singleThread[] = "-s";
  char options[] = "-oauto_unmount,fsname=fault_fs,subtype=fault_fs";
  char* fuseArgs[] = {program, foreground, singleThread, options, argv[1], nullptr};
  return fuse_main(5, fuseArgs, &operations, nullptr);
}
