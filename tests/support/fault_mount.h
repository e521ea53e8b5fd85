// The fault file system (support/fault_fs) mounted on a folder for one test, and unmounted when
// the object goes, whatever the test did. Where the machine has no FUSE or the rights to it are
// missing, the object says so, and a test may skip; any other failure to mount is a failure.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"

namespace disktest::testing {

class FaultMount {
 public:
  // Runs program (the fault_fs helper) on folder, which it makes, with options (see
  // fault_fs.cpp), and waits until the mount stands or the helper gave up.
  FaultMount(const std::string& program, const std::filesystem::path& folder,
             const std::vector<std::string>& options);
  ~FaultMount();
  FaultMount(const FaultMount&) = delete;
  FaultMount& operator=(const FaultMount&) = delete;

  bool Mounted() const { return mounted_; }
  // Why the file system could not be mounted.
  const std::string& Problem() const { return problem_; }
  // Whether that is because the machine lacks FUSE (or this user the right to it).
  bool FuseMissing() const { return fuseMissing_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // What the helper said on stderr so far.
  std::string Log() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path log_;
  std::unique_ptr<BackgroundProcess> helper_;
  bool mounted_ = false;
  bool fuseMissing_ = false;
  std::string problem_;
};

}  // namespace disktest::testing
