// The fault file system's write cache: recent writes held in memory, pieces of one grain each,
// that reads see before the medium below. A flush makes them stable (honest) or returns at once
// (liar, reorder); a cut, the power going, loses what was not stable (reorder: a seeded random
// subset of it reaches the medium) and says piece by piece what became of it. A cache with a
// capacity writes its oldest pieces to the medium when it holds more, and keeps serving reads
// of stable pieces while they are held, as a device's cache does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fault_fs {

enum class CacheMode { Honest, Liar, Reorder };

struct CacheShape {
  CacheMode mode = CacheMode::Honest;
  std::uint64_t grain = 4096;    // bytes per piece
  std::uint64_t capacity = 0;    // bytes held at most; 0: no bound
  std::uint64_t seed = 1;        // of the reorder's choice at a cut
};

// The medium below: reads or writes bytes at a file offset; false on a failure of the image.
using MediumIo = std::function<bool(std::uint64_t offset, char* data, std::uint64_t length)>;
using MediumWrite =
    std::function<bool(std::uint64_t offset, const char* data, std::uint64_t length)>;

class VolatileCache {
 public:
  VolatileCache(CacheShape shape, MediumIo read, MediumWrite write);

  // Takes a write of the file whose length was fileLength before it; false when a piece pushed
  // out to the medium could not be written.
  bool Write(std::uint64_t offset, const char* data, std::uint64_t length,
             std::uint64_t fileLength);
  // Lays what the cache holds over data, which the medium gave for offset.
  void Overlay(std::uint64_t offset, char* data, std::uint64_t length) const;
  // A flush of the file; false when the medium failed.
  bool Flush();
  // Lets go of what lies at or beyond size.
  void Truncate(std::uint64_t size);
  // The power goes: returns one line per piece not yet stable ("kept|dropped OFFSET LENGTH
  // acknowledged|in-flight", oldest write first; acknowledged: a flush returned after its last
  // write) and leaves the cache empty.
  std::vector<std::string> Cut();
  // An orderly end: everything reaches the medium.
  bool Drain();

 private:
  struct Piece {
    std::vector<char> bytes;
    std::uint64_t valid = 0;     // bytes from the grain's start that hold the file's data
    std::uint64_t written = 0;   // sequence number of its last write
    bool dirty = false;
    bool flushedSince = false;   // a flush returned after its last write
  };

  bool Store(std::uint64_t grainIndex, Piece& piece);
  bool PushOutOldest();

  CacheShape shape_;
  MediumIo read_;
  MediumWrite write_;
  std::map<std::uint64_t, Piece> pieces_;            // by grain index
  std::map<std::uint64_t, std::uint64_t> byAge_;     // last write's sequence -> grain index
  std::uint64_t sequence_ = 0;
  std::mt19937_64 random_;
};

}  // namespace fault_fs
