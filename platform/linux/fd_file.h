// An open file or device on a file descriptor.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "platform/linux/held_files.h"
#include "platform/linux/unique_fd.h"
#include "platform/open_file.h"

namespace linux_host {

class FdFile : public platform::OpenFile {
 public:
  // mode: the open file's st_mode, which tells its type.
  // claim: the file's hold in this process, for a check file; let go after the close.
  FdFile(UniqueFd fd, mode_t mode, std::optional<HeldFileClaim> claim = std::nullopt)
      : claim_(std::move(claim)), fd_(std::move(fd)), mode_(mode) {}

  platform::Result<std::size_t, platform::ReadFailure> ReadAt(
      std::int64_t offset, std::span<std::byte> bytes) override;
  platform::Status WriteAt(std::int64_t offset, std::span<const std::byte> bytes) override;
  platform::Result<std::int64_t> Size() override;
  platform::Status Flush() override;
  platform::CachedPages DropCachedPages() override;
  platform::Result<platform::DiskGeometry> Geometry() override;
  // Through io_uring for more than one buffer, where the kernel has it.
  std::unique_ptr<platform::IoQueue> Queue(std::vector<std::span<std::byte>> buffers,
                                           platform::QueueUse use) override;

 private:
  // Before the descriptor, so that it goes after the descriptor has closed.
  std::optional<HeldFileClaim> claim_;
  UniqueFd fd_;
  mode_t mode_;
};

}  // namespace linux_host
