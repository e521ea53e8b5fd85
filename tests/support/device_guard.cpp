/*
 * Compares the backing file the kernel reports in sysfs for a loop device with the resolved path
 * of the test's image.
 */
#include "device_guard.h"

#include <fstream>
#include <string>

namespace disktest::testing {

::testing::AssertionResult MadeByTheTest(const LoopDevice& loop,
                                         const std::filesystem::path& image) {
  if (!loop.Attached()) return ::testing::AssertionFailure() << "no loop device";
  std::ifstream in("/sys/block/" + loop.Name() + "/loop/backing_file");
  std::string backing;
  // If the file cannot be read, backing stays empty and the comparison below fails.
  std::getline(in, backing);
  std::error_code error;
  const std::filesystem::path own = std::filesystem::canonical(image, error);
  // The error check must stay: a failed canonical gives an empty path, which would equal an empty
  // backing.
  if (error || backing != own.string()) {
    return ::testing::AssertionFailure()
           << loop.Path() << " is backed by \"" << backing << "\", not by the test's " << image;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace disktest::testing
