/*
 * Start notes only the offset and length; the transfer runs inside Finish, so a second Start
 * before it replaces the first request, and the slot number plays no part.
 */
#include "platform/one_at_a_time_queue.h"

namespace platform {

std::unique_ptr<IoQueue> OpenFile::Queue(std::vector<std::span<std::byte>> buffers, QueueUse) {
  // Without buffers the span is empty, so only requests of 0 bytes fit.
  return std::make_unique<OneAtATimeQueue>(*this,
                                           buffers.empty() ? std::span<std::byte>{} : buffers[0]);
}

void OneAtATimeQueue::StartRead(std::size_t, std::int64_t offset, std::size_t bytes) {
  offset_ = offset;
  bytes_ = bytes;
}

void OneAtATimeQueue::StartWrite(std::size_t, std::int64_t offset, std::size_t bytes) {
  offset_ = offset;
  bytes_ = bytes;
}

Result<std::size_t, ReadFailure> OneAtATimeQueue::FinishRead(std::size_t) {
  return file_.ReadAt(offset_, buffer_.first(bytes_));
}

Status OneAtATimeQueue::FinishWrite(std::size_t) {
  return file_.WriteAt(offset_, buffer_.first(bytes_));
}

}  // namespace platform
