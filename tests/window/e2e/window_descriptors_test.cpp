// The test build of disktest started with its standard output and error closed, as a careless
// script or a desktop launcher may start it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "background_process.h"
#include "platform/instance_posts.h"
#include "poll_until.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

namespace fs = std::filesystem;

bool HoldsAPost(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("disktest-sem-")) return true;
  }
  return false;
}

// Before, the first files the program opened took descriptors 1 and 2 and received its output.
TEST(WindowDescriptors, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  testing::ScratchDir dir;
  const fs::path semaphores = dir.Path() / "semaphores";
  fs::create_directory(semaphores);
  testing::BackgroundProcess window(
      {"/bin/sh", "-c", "exec \"$0\" >&- 2>&-", DISKTEST_WINDOW_PROGRAM}, dir.Path(),
      dir.Path() / "window.log",
      {"QT_QPA_PLATFORM=offscreen",
       std::string(platform::TestPostsFolderVariable) + "=" + semaphores.string()});
  // Counted: it is past its start, where the descriptors are seen to.
  ASSERT_TRUE(testing::PollUntil([&] { return HoldsAPost(semaphores); }));
  const std::string fds = "/proc/" + std::to_string(window.Pid()) + "/fd/";
  EXPECT_EQ(fs::read_symlink(fds + "1"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(fds + "2"), "/dev/null");
}

}  // namespace
}  // namespace disktest
