// A loop device over an image file, attached with losetup and detached when the object goes.
// Where the machine does not allow loop devices, the object says why instead.
#pragma once

#include <filesystem>
#include <string>

namespace disktest::testing {

// How the loop device reaches its image: through the image's page cache (losetup's default),
// or past it, so that what it reads back is what the image's file system gives, not what the
// device wrote into the cache a moment before (a fault file system's faults on reads).
enum class LoopCaching { Cached, Direct };

class LoopDevice {
 public:
  explicit LoopDevice(const std::filesystem::path& image,
                      LoopCaching caching = LoopCaching::Cached);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool Attached() const { return !path_.empty(); }
  // "/dev/loopN", or empty when not attached.
  const std::string& Path() const { return path_; }
  // "loopN".
  std::string Name() const;
  // Why the device could not be attached.
  const std::string& Problem() const { return problem_; }
  // Whether that is because the machine has no loop devices or losetup (or this user no right
  // to them); any other failure to attach is a failure of the test.
  bool LoopMissing() const { return loopMissing_; }

 private:
  std::string path_;
  std::string problem_;
  bool loopMissing_ = false;
};

}  // namespace disktest::testing
