// A fresh directory for one test, made the current directory while the test runs and removed
// with everything in it afterwards.
#pragma once

#include <filesystem>

namespace disktest::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace disktest::testing
