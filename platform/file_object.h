// A handle's object for an open file or device.
#pragma once

#include "handle_table.h"
#include "unique_fd.h"

namespace win {

class FileObject : public HandleObject {
 public:
  FileObject(UniqueFd fd, bool blockDevice) : fd_(std::move(fd)), blockDevice_(blockDevice) {}
  int Fd() const { return fd_.Get(); }
  bool IsBlockDevice() const { return blockDevice_; }

 private:
  UniqueFd fd_;
  bool blockDevice_;
};

}  // namespace win
