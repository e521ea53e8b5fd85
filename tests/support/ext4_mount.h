// An ext4 file system made on a device the test made, mounted on a folder for one test and
// unmounted when the object goes. Needs mkfs.ext4 and the right to mount; otherwise the object
// says why.
#pragma once

#include <filesystem>
#include <string>

namespace disktest::testing {

class Ext4Mount {
 public:
  // Makes the file system on device and mounts it on folder, which it makes.
  Ext4Mount(const std::string& device, const std::filesystem::path& folder);
  ~Ext4Mount();
  Ext4Mount(const Ext4Mount&) = delete;
  Ext4Mount& operator=(const Ext4Mount&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace disktest::testing
