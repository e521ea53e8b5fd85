// A small tmpfs mounted on a folder for one test and unmounted when the object goes: a file
// system that a test can fill up. Mounting needs root; otherwise the object says why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace disktest::testing {

class SmallTmpfs {
 public:
  // Makes folder and mounts a tmpfs of bytes (rounded up to whole pages) on it.
  SmallTmpfs(const std::filesystem::path& folder, std::uint64_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string problem_;
};

// Fills the file system of folder with one file until it has no room left; returns the bytes
// that went in.
std::uint64_t FillUp(const std::filesystem::path& file);

}  // namespace disktest::testing
