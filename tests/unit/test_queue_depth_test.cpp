// The full test's second run of the command-line tests one block at a time: the queue depth
// reaches every test command of disktest-cli, also under strace, and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "process_runner.h"

namespace disktest::testing {
namespace {

using Args = std::vector<std::string>;

TEST(TestQueueDepth, ReachesEveryTestCommandAndNothingElse) {
  const char* before = std::getenv(TestQueueDepthVariable);
  const std::string kept = before != nullptr ? before : "";
  ::setenv(TestQueueDepthVariable, "1", 1);
  EXPECT_EQ(WithTestQueueDepth({"/b/disktest-cli-standin", "verify", "--unbuffered"}),
            (Args{"/b/disktest-cli-standin", "verify", "--queue-depth", "1", "--unbuffered"}));
  EXPECT_EQ(WithTestQueueDepth({"/usr/bin/strace", "-f", "/b/disktest-cli", "write"}),
            (Args{"/usr/bin/strace", "-f", "/b/disktest-cli", "write", "--queue-depth", "1"}));
  for (const Args& untouched : {Args{"/b/disktest-cli", "replay"},
                                Args{"/b/disktest-cli", "random", "--queue-depth", "8"},
                                Args{"/bin/true", "write"}, Args{"/b/disktest-cli"}}) {
    EXPECT_EQ(WithTestQueueDepth(untouched), untouched);
  }
  ::unsetenv(TestQueueDepthVariable);
  EXPECT_EQ(WithTestQueueDepth({"/b/disktest-cli", "verify"}), (Args{"/b/disktest-cli", "verify"}));
  if (before != nullptr) ::setenv(TestQueueDepthVariable, kept.c_str(), 1);
}

}  // namespace
}  // namespace disktest::testing
