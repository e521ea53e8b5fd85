/*
 * Simulates a disk whose announced size can exceed its storage. A write changes the stored bytes
 * at once, or loses or wraps those beyond them, and may also enter a cache of whole writes. A read
 * looks in the cache first, then in the storage, then applies the loss rule. Flush and
 * DropCachedPages report success but leave this cache full; only later writes empty it.
 */
#include "probe_medium.h"

#include <cerrno>

namespace disktest::testing {

// The storage takes its size from shape_, which is declared before it and so already set; the
// parameter has been moved from by then.
ProbeMedium::ProbeMedium(ProbeMediumShape shape)
    : shape_(std::move(shape)), stored_(static_cast<std::size_t>(shape_.stored)) {
  for (std::int64_t at = 0; at < shape_.stored; ++at) {
    stored_[static_cast<std::size_t>(at)] = Original(at);
  }
}

// The second term tells 4096-byte blocks apart, as the first alone repeats every 256 bytes: offset
// 0 gives 0, offset 4096 gives 0 + 1 = 1. The pattern repeats after 1 MiB.
std::byte ProbeMedium::Original(std::int64_t offset) {
  return static_cast<std::byte>((offset * 131 + offset / 4096) & 0xFF);
}

std::byte ProbeMedium::ByteAt(std::int64_t offset) const {
  // The newest cached write of the byte wins.
  for (auto write = cache_.rbegin(); write != cache_.rend(); ++write) {
    const std::int64_t at = offset - write->first;
    if (at >= 0 && at < static_cast<std::int64_t>(write->second.size())) {
      return write->second[static_cast<std::size_t>(at)];
    }
  }
  if (offset < shape_.stored) return stored_[static_cast<std::size_t>(offset)];
  switch (shape_.loss) {
    case ProbeMediumShape::Loss::Wrap:
      // With 8192 bytes stored, offset 8200 reads the byte at 8.
      return stored_[static_cast<std::size_t>(offset % shape_.stored)];
    case ProbeMediumShape::Loss::Zeros:
      return std::byte{0};
    case ProbeMediumShape::Loss::Ones:
      return std::byte{0xFF};
    case ProbeMediumShape::Loss::Stale:
      return Original(offset);
  }
  return std::byte{0};
}

platform::Result<std::size_t, platform::ReadFailure> ProbeMedium::ReadAt(
    std::int64_t offset, std::span<std::byte> bytes) {
  const auto end = offset + static_cast<std::int64_t>(bytes.size());
  for (const auto& [begin, stop] : shape_.readErrors) {
    // Both ranges are half-open, so a read of [0, 4096) passes beside a failing [4096, 8192). One
    // shared byte fails the whole read.
    if (offset < stop && begin < end) {
      return platform::ReadFailure{platform::ErrorOfErrno(EIO), 0};
    }
  }
  std::size_t got = 0;
  // A read across the announced end comes back short, and one that starts at or after it gives 0
  // bytes.
  for (; got < bytes.size() && offset + static_cast<std::int64_t>(got) < shape_.announced; ++got) {
    bytes[got] = ByteAt(offset + static_cast<std::int64_t>(got));
  }
  return got;
}

platform::Status ProbeMedium::WriteAt(std::int64_t offset, std::span<const std::byte> bytes) {
  ++writes_;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const std::int64_t where = offset + static_cast<std::int64_t>(at);
    if (where < shape_.stored) {
      stored_[static_cast<std::size_t>(where)] = bytes[at];
    } else if (shape_.loss == ProbeMediumShape::Loss::Wrap) {
      // A wrapped write destroys what the start held; with the other losses the byte is dropped,
      // yet the write still reports success.
      stored_[static_cast<std::size_t>(where % shape_.stored)] = bytes[at];
    }
  }
  if (shape_.cacheBytes > 0) {
    cache_.emplace_back(offset, std::vector<std::byte>(bytes.begin(), bytes.end()));
    cached_ += static_cast<std::int64_t>(bytes.size());
    // Whole writes leave, oldest first: with room for 8192 bytes, a third write of 4096 pushes out
    // the first. A single write larger than the room goes at once. Nothing needs writing back,
    // since the storage was updated above.
    while (cached_ > shape_.cacheBytes) {
      cached_ -= static_cast<std::int64_t>(cache_.front().second.size());
      cache_.pop_front();
    }
  }
  return platform::Done{};
}

platform::Result<platform::DiskGeometry> ProbeMedium::Geometry() {
  return platform::SystemError{platform::ErrorKind::NotForThisObject, 0};
}

}  // namespace disktest::testing
