// A test's data block: page-aligned, so unbuffered I/O works with sector-multiple sizes; a
// block of a large page or more is aligned to one and backed by large pages where the system can.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace disktest {

class AlignedBlock {
 public:
  AlignedBlock() = default;
  // A block of size bytes, all zero; empty when it cannot be allocated.
  static AlignedBlock Allocate(std::size_t size);
  // The same block with its pages not yet touched, its bytes unset until Zero(): the caller
  // takes the time of touching them (seconds for 2 GiB) on the thread that uses the block.
  static AlignedBlock Reserve(std::size_t size);
  // Sets every byte to zero, touching every page.
  void Zero();

  std::byte* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  void Release() {
    data_.reset();
    size_ = 0;
  }

 private:
  struct Free {
    void operator()(std::byte* p) const { std::free(p); }
  };
  std::unique_ptr<std::byte, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace disktest
