// A handle's object for an open file or device.
#pragma once

#include <atomic>
#include <cstdint>

#include "handle_table.h"
#include "unique_fd.h"

namespace win {

class FileObject : public HandleObject {
 public:
  // positional: the object keeps the file position itself (see Positional).
  FileObject(UniqueFd fd, bool blockDevice, bool positional)
      : fd_(std::move(fd)), blockDevice_(blockDevice), positional_(positional) {}
  int Fd() const { return fd_.Get(); }
  bool IsBlockDevice() const { return blockDevice_; }
  // Regular files and block devices keep their position here and transfer with pread and
  // pwrite, so a seek costs no system call; others (pipes, terminals) use the system's position.
  bool Positional() const { return positional_; }
  std::int64_t Position() const { return position_.load(std::memory_order_relaxed); }
  void SetPosition(std::int64_t position) {
    position_.store(position, std::memory_order_relaxed);
  }

 private:
  UniqueFd fd_;
  bool blockDevice_;
  bool positional_;
  std::atomic<std::int64_t> position_{0};
};

}  // namespace win
