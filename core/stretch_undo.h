// Where the check that puts back what it overwrites (verify --read-write) saves each stretch of
// the device before overwriting it. Only the stretch saved last needs keeping: every one before
// it is back, and was read back, by the time the next is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/result.h"

namespace disktest {

class StretchUndo {
 public:
  virtual ~StretchUndo() = default;
  // Keeps bytes, read at offset of a device of deviceBytes, in place of the stretch kept
  // before. Done only once they are on the medium: the stretch may be overwritten then. On a
  // failure the stretch kept before stays kept.
  virtual platform::Status Keep(std::int64_t deviceBytes, std::int64_t offset,
                                std::span<const std::byte> bytes) = 0;
};

}  // namespace disktest
