#include "cli/run_driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace disktest::cli {
namespace {

std::vector<std::int64_t> BytesOf(const std::vector<SecondSample>& seconds) {
  std::vector<std::int64_t> bytes;
  for (const SecondSample& second : seconds) bytes.push_back(second.bytes);
  return bytes;
}

// Before, the write's last part (0.4 s here) stood between the two runs as a whole second, and
// a write shorter than a second as the bytes it moved: both the slowest "second" of every check.
TEST(PutWriteBefore, TheWritesSecondsGoInAsWholeSeconds) {
  struct Case {
    const char* what;
    std::vector<SecondSample> writeSeconds;
    std::int64_t writeElapsedMs;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"two seconds and a part", {{100, 100}, {100, 200}, {40, 240}}, 2400, {100, 100, 70, 60}},
      {"a part alone", {{50, 50}}, 250, {200, 70, 60}},
      {"whole seconds only", {{100, 100}, {100, 200}}, 2000, {100, 100, 70, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunReport write;
    write.seconds = c.writeSeconds;
    write.elapsedMs = c.writeElapsedMs;
    RunReport verify;
    verify.seconds = {{70, 70}, {60, 130}};
    verify.elapsedMs = 1500;
    PutWriteBefore(verify, write);
    EXPECT_EQ(BytesOf(verify.seconds), c.expected);
    EXPECT_EQ(verify.elapsedMs, 1500) << "the speed stays the verify's";
  }
}

}  // namespace
}  // namespace disktest::cli
