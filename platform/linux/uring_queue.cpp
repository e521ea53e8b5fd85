#include "platform/linux/uring_queue.h"

#include <sys/uio.h>

#include <cerrno>

namespace linux_host {

using platform::ErrorKind;
using platform::ErrorOfErrno;
using platform::SystemError;

namespace {

// The slot rides in the low bits of a request's id, its count above them.
constexpr unsigned slotBits = 16;
constexpr std::uint64_t slotMask = (std::uint64_t{1} << slotBits) - 1;
// A completion that belongs to no request.
constexpr std::uint64_t noRequest = 0;

// A call that was interrupted or found the kernel short of something for a moment.
bool Passing(int error) { return error == EINTR || error == EAGAIN || error == EBUSY; }

}  // namespace

std::unique_ptr<UringQueue> UringQueue::Create(int fd, platform::OpenFile& file,
                                               std::vector<std::span<std::byte>> buffers) {
  if (buffers.empty() || buffers.size() > slotMask) return nullptr;
  auto queue = std::make_unique<UringQueue>(fd, file, std::move(buffers));
  if (io_uring_queue_init(static_cast<unsigned>(queue->buffers_.size()), &queue->ring_, 0) < 0) {
    return nullptr;
  }
  queue->requests_.resize(queue->buffers_.size());
  std::vector<iovec> vectors;
  vectors.reserve(queue->buffers_.size());
  for (const auto buffer : queue->buffers_) vectors.push_back({buffer.data(), buffer.size()});
  // Registering pins the buffers once; where the locked-memory limit refuses it, each request
  // pins its own.
  queue->registered_ = io_uring_register_buffers(&queue->ring_, vectors.data(),
                                                 static_cast<unsigned>(vectors.size())) == 0;
  return queue;
}

UringQueue::UringQueue(int fd, platform::OpenFile& file,
                       std::vector<std::span<std::byte>> buffers)
    : fd_(fd), file_(file), buffers_(std::move(buffers)) {}

UringQueue::~UringQueue() {
  if (requests_.empty()) return;  // the ring was never made
  while (inRing_ > 0 && TakeCompletion()) {
  }
  io_uring_queue_exit(&ring_);
}

void UringQueue::StartRead(std::size_t slot, std::int64_t offset, std::size_t bytes) {
  Start(slot, offset, bytes, false);
}

void UringQueue::StartWrite(std::size_t slot, std::int64_t offset, std::size_t bytes) {
  Start(slot, offset, bytes, true);
}

void UringQueue::Start(std::size_t slot, std::int64_t offset, std::size_t bytes, bool write) {
  Request& request = requests_[slot];
  request = {nextId_++ << slotBits | slot, offset, bytes, false, false, 0};
  if (broken_ || offset < 0) return;
  io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
  if (sqe == nullptr) return;
  std::byte* const data = buffers_[slot].data();
  const auto count = static_cast<unsigned>(bytes);
  const auto at = static_cast<__u64>(offset);
  const int index = static_cast<int>(slot);
  if (write) {
    registered_ ? io_uring_prep_write_fixed(sqe, fd_, data, count, at, index)
                : io_uring_prep_write(sqe, fd_, data, count, at);
  } else {
    registered_ ? io_uring_prep_read_fixed(sqe, fd_, data, count, at, index)
                : io_uring_prep_read(sqe, fd_, data, count, at);
  }
  io_uring_sqe_set_data64(sqe, request.id);
  int submitted = 0;
  do {
    submitted = io_uring_submit(&ring_);
  } while (submitted < 0 && Passing(-submitted));
  if (submitted < 0) {
    // The kernel did not take it and may take it with a later call: it must then move nothing.
    io_uring_prep_nop(sqe);
    io_uring_sqe_set_data64(sqe, noRequest);
    broken_ = true;
    return;
  }
  request.taken = true;
  request.inRing = true;
  ++inRing_;
}

bool UringQueue::TakeCompletion() {
  io_uring_cqe* cqe = nullptr;
  int waited = 0;
  do {
    waited = io_uring_wait_cqe(&ring_, &cqe);
  } while (waited < 0 && Passing(-waited));
  if (waited < 0) return false;
  const std::uint64_t id = io_uring_cqe_get_data64(cqe);
  Request& request = requests_[id & slotMask];
  if (id != noRequest && request.inRing && request.id == id) {
    request.inRing = false;
    request.result = cqe->res;
    --inRing_;
  }
  io_uring_cqe_seen(&ring_, cqe);
  return true;
}

void UringQueue::Await(std::size_t slot) {
  while (requests_[slot].inRing) {
    if (TakeCompletion()) continue;
    // Whether it ran is unknown: it is made again through the file.
    broken_ = true;
    requests_[slot].taken = false;
    requests_[slot].inRing = false;
    --inRing_;
  }
}

// A request the ring did not take, or that came back interrupted or short, is made (or ended)
// through the file, whose calls loop over interruptions and short counts: the answer is the
// same as a read or write through the file gives.
platform::Result<std::size_t, platform::ReadFailure> UringQueue::FinishRead(std::size_t slot) {
  Await(slot);
  const Request& request = requests_[slot];
  const std::span<std::byte> buffer = buffers_[slot].first(request.bytes);
  const int result = request.taken ? request.result : -EAGAIN;
  if (result < 0) {
    if (!Passing(-result)) return platform::ReadFailure{ErrorOfErrno(-result), 0};
    return file_.ReadAt(request.offset, buffer);
  }
  const auto got = static_cast<std::size_t>(result);
  // Nothing at all is the end of the file.
  if (got == 0 || got == request.bytes) return got;
  const auto rest = file_.ReadAt(request.offset + result, buffer.subspan(got));
  if (!rest) return platform::ReadFailure{rest.Error().error, got + rest.Error().bytesGot};
  return got + *rest;
}

platform::Status UringQueue::FinishWrite(std::size_t slot) {
  Await(slot);
  const Request& request = requests_[slot];
  const std::span<std::byte> buffer = buffers_[slot].first(request.bytes);
  const int result = request.taken ? request.result : -EAGAIN;
  if (result < 0) {
    if (!Passing(-result)) return ErrorOfErrno(-result);
    return file_.WriteAt(request.offset, buffer);
  }
  const auto put = static_cast<std::size_t>(result);
  if (put == request.bytes) return platform::Done{};
  // A write that takes nothing means the device has no room left.
  if (put == 0) return SystemError{ErrorKind::DiskFull};
  return file_.WriteAt(request.offset + result, buffer.subspan(put));
}

}  // namespace linux_host
