// A handle's object for an open file or device.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/linux/handle_table.h"
#include "platform/linux/held_files.h"
#include "platform/linux/unique_fd.h"

namespace linux_host {

class FileObject : public HandleObject {
 public:
  // mode: the open file's st_mode, which tells its type.
  // claim: the file's hold in this process, for a file held alone; let go after the close.
  FileObject(UniqueFd fd, mode_t mode, std::optional<HeldFileClaim> claim = std::nullopt)
      : claim_(std::move(claim)), fd_(std::move(fd)), mode_(mode) {}
  int Fd() const { return fd_.Get(); }
  bool IsBlockDevice() const { return S_ISBLK(mode_); }
  // Regular files and block devices keep their position here and transfer with pread and
  // pwrite, so a seek costs no system call; others (pipes, terminals) use the system's position.
  bool Positional() const { return S_ISREG(mode_) || S_ISBLK(mode_); }
  std::int64_t Position() const { return position_.load(std::memory_order_relaxed); }
  void SetPosition(std::int64_t position) {
    position_.store(position, std::memory_order_relaxed);
  }

 private:
  // Before the descriptor, so that it goes after the descriptor has closed.
  std::optional<HeldFileClaim> claim_;
  UniqueFd fd_;
  mode_t mode_;
  std::atomic<std::int64_t> position_{0};
};

}  // namespace linux_host
