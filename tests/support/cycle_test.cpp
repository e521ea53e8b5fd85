/*
 * Builds the scratch layout of a cycle test and the environment that points the program at it;
 * record_ is named there but not created.
 */
#include "cycle_test.h"

#include "platform/instance_posts.h"

namespace disktest::testing {

CycleTest::CycleTest() {
  std::filesystem::create_directory(runtime_);
  std::filesystem::create_directory(work_);
}

std::vector<std::string> CycleTest::CycleEnvironment() const {
  return {std::string(platform::TestPostsFolderVariable) + "=" + runtime_.string(),
          "DISKTEST_RESTART_RECORD=" + record_.string()};
}

}  // namespace disktest::testing
