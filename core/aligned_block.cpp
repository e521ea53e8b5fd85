#include "core/aligned_block.h"

#include <cstring>

#include "platform/memory_pages.h"

namespace disktest {

AlignedBlock AlignedBlock::Allocate(std::size_t size) {
  AlignedBlock block = Reserve(size);
  if (block) block.Zero();
  return block;
}

AlignedBlock AlignedBlock::Reserve(std::size_t size) {
  const std::size_t page = platform::PageSize();
  // A block of a large page or more starts on a large-page boundary, so large pages can back
  // all of it: touching 8 MiB then costs a few faults instead of 2,048.
  const std::size_t largePage = platform::LargePageSize();
  const bool large = largePage > page && size >= largePage;
  void* memory = nullptr;
  if (size == 0 || ::posix_memalign(&memory, large ? largePage : page, size) != 0) return {};
  if (large) platform::PreferLargePages(memory, size);
  AlignedBlock block;
  block.data_.reset(static_cast<std::byte*>(memory));
  block.size_ = size;
  return block;
}

// Touching every page before the test keeps first-touch faults out of the timed loop.
void AlignedBlock::Zero() { std::memset(data_.get(), 0, size_); }

}  // namespace disktest
