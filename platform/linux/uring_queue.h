// A queue of reads and writes in flight through the kernel's io_uring, with its buffers
// registered once so that no request pins or allocates anything of its own.
#pragma once

#include <liburing.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/io_queue.h"

namespace linux_host {

class UringQueue : public platform::IoQueue {
 public:
  // A queue of buffers.size() requests on fd, which file reads and writes; nothing where the
  // kernel has no io_uring or refuses it (an old kernel, a seccomp filter, a container).
  static std::unique_ptr<UringQueue> Create(int fd, platform::OpenFile& file,
                                            std::vector<std::span<std::byte>> buffers);
  // Without its ring until Create has made it: use Create.
  UringQueue(int fd, platform::OpenFile& file, std::vector<std::span<std::byte>> buffers);
  ~UringQueue() override;
  UringQueue(const UringQueue&) = delete;
  UringQueue& operator=(const UringQueue&) = delete;

  std::size_t Depth() const override { return buffers_.size(); }
  void StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes) override;
  void StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes) override;
  platform::Result<std::size_t, platform::ReadFailure> FinishRead(std::size_t slot) override;
  platform::Status FinishWrite(std::size_t slot) override;

 private:
  // One slot's request. id tells its completion from that of an earlier request of the slot.
  struct Request {
    std::uint64_t id = 0;
    std::int64_t offset = 0;
    std::size_t bytes = 0;
    bool taken = false;   // the ring took it: result is its answer once it has left the ring
    bool inRing = false;  // taken, its completion not yet seen
    int result = 0;       // the completion's: bytes moved, or a negative errno
  };

  void Start(std::size_t slot, std::int64_t offset, std::size_t bytes, bool write);
  // Waits until the slot's request has its completion, or until the ring fails.
  void Await(std::size_t slot);
  // Takes one completion, waiting for it; false when the ring fails.
  bool TakeCompletion();

  io_uring ring_{};
  int fd_;
  platform::OpenFile& file_;
  std::vector<std::span<std::byte>> buffers_;
  std::vector<Request> requests_;
  bool registered_ = false;
  // After a call of the ring failed: every further request is made through the file.
  bool broken_ = false;
  std::size_t inRing_ = 0;
  std::uint64_t nextId_ = 1;
};

}  // namespace linux_host
