#include "aligned_block.h"

#include <unistd.h>

#include <cstring>

namespace disktest {

AlignedBlock AlignedBlock::Allocate(std::size_t size) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* memory = nullptr;
  if (size == 0 || ::posix_memalign(&memory, page, size) != 0) return {};
  // Touching every page now keeps first-touch faults out of the timed loop.
  std::memset(memory, 0, size);
  AlignedBlock block;
  block.data_.reset(static_cast<std::byte*>(memory));
  block.size_ = size;
  return block;
}

}  // namespace disktest
