// A fresh directory for one test, made the current directory while the test runs and removed
// with everything in it afterwards.
#pragma once

#include <filesystem>

namespace disktest::testing {

class ScratchDir {
 public:
  ScratchDir();
  // The directory made in base instead of the system's temporary folder.
  explicit ScratchDir(const std::filesystem::path& base);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace disktest::testing
