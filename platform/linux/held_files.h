// The check files (platform/host.h) that this process holds alone, by device and inode. The
// lock on such a file belongs to its open file description, so another open in the same process
// meets it like one of another process; a claim here lets that open wait for the holder of its
// own process (a stopped test's worker finishing its last block) instead.
#pragma once

#include <sys/types.h>

namespace linux_host {

class HeldFileClaim {
 public:
  // Waits until no other claim of this process holds the file, then holds it.
  HeldFileClaim(dev_t device, ino_t inode);
  // Lets the file go and wakes the waiters.
  ~HeldFileClaim();
  HeldFileClaim(HeldFileClaim&& other) noexcept;
  HeldFileClaim& operator=(HeldFileClaim&&) = delete;
  HeldFileClaim(const HeldFileClaim&) = delete;
  HeldFileClaim& operator=(const HeldFileClaim&) = delete;

 private:
  dev_t device_;
  ino_t inode_;
  bool held_ = true;
};

}  // namespace linux_host
