// Where the check that puts back what it overwrites (verify --read-write) saves each stretch of
// the device before overwriting it. Only the last two stretches saved need keeping: every one
// before them is back, read back and flushed on the device by the time the next is saved, and
// the put-back of the one before the last is made stable by the flush that follows the last
// one's pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/result.h"

namespace disktest {

class StretchUndo {
 public:
  virtual ~StretchUndo() = default;
  // Keeps bytes, read at offset of a device of deviceBytes, beside the stretch kept last before;
  // any kept before that may go. Done only once they are on the medium: the stretch may be
  // overwritten then. On a failure the stretches kept before stay kept.
  virtual platform::Status Keep(std::int64_t deviceBytes, std::int64_t offset,
                                std::span<const std::byte> bytes) = 0;
  // Whether keeping bytes more drops every stretch kept before: the caller makes the put-back of
  // each stable first.
  virtual bool StartsAfresh(std::int64_t bytes) const = 0;
};

}  // namespace disktest
