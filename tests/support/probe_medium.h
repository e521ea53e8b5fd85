// A medium in memory that lies about its size as fake flash does, for the probe's tests: it
// announces more than it stores, and beyond what it stores a write wraps onto the start or is
// lost (reads give zeros, 0xFF bytes or what was there before); a write cache can hold the last
// writes and give them back until later writes push them out; ranges can fail every read.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "platform/open_file.h"

namespace disktest::testing {

struct ProbeMediumShape {
  enum class Loss { Wrap, Zeros, Ones, Stale };
  std::int64_t announced = 0;
  std::int64_t stored = 0;  // at most announced
  Loss loss = Loss::Wrap;
  std::vector<std::pair<std::int64_t, std::int64_t>> readErrors{};  // [begin, end) that fail
  std::int64_t cacheBytes = 0;  // the last writes of this many bytes read back while held
};

class ProbeMedium : public platform::OpenFile {
 public:
  explicit ProbeMedium(ProbeMediumShape shape);

  // What the medium first held at offset (below shape.stored, or where a lost write reads the
  // old data).
  static std::byte Original(std::int64_t offset);
  // The bytes it stores now, and how many writes it took.
  const std::vector<std::byte>& Stored() const { return stored_; }
  std::int64_t Writes() const { return writes_; }

  platform::Result<std::size_t, platform::ReadFailure> ReadAt(std::int64_t offset,
                                                              std::span<std::byte> bytes) override;
  platform::Status WriteAt(std::int64_t offset, std::span<const std::byte> bytes) override;
  platform::Result<std::int64_t> Size() override { return shape_.announced; }
  platform::Status Flush() override { return platform::Done{}; }
  platform::CachedPages DropCachedPages() override { return platform::CachedPages::Dropped; }
  platform::Result<platform::DiskGeometry> Geometry() override;

 private:
  std::byte ByteAt(std::int64_t offset) const;

  ProbeMediumShape shape_;
  std::vector<std::byte> stored_;
  // The cache's writes, oldest first: (offset, bytes).
  std::deque<std::pair<std::int64_t, std::vector<std::byte>>> cache_;
  std::int64_t cached_ = 0;
  std::int64_t writes_ = 0;
};

}  // namespace disktest::testing
