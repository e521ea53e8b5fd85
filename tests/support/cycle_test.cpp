#include "cycle_test.h"

#include "platform/named_semaphore.h"

namespace disktest::testing {

CycleTest::CycleTest() {
  std::filesystem::create_directory(runtime_);
  std::filesystem::create_directory(work_);
}

std::vector<std::string> CycleTest::CycleEnvironment() const {
  return {std::string(win::TestSemaphoreFolderVariable) + "=" + runtime_.string(),
          "DISKTEST_RESTART_RECORD=" + record_.string()};
}

}  // namespace disktest::testing
