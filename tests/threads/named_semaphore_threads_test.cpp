// Threads that share one semaphore handle, or hold handles of their own, never lose a post.
#include "platform/named_semaphore.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win_api.h"
#include "scratch_dir.h"

namespace disktest {
namespace {

TEST(NamedSemaphoreThreads, PostsAndTakesFromManyThreadsAllCount) {
  testing::ScratchDir dir;
  win::SetSemaphoreFolder(dir.Path());
  constexpr int threads = 4;
  constexpr int rounds = 50;
  constexpr win::LONG maximum = 1000;
  const win::HANDLE shared = win::CreateSemaphoreA(nullptr, 0, maximum, "Threads");
  ASSERT_NE(shared, 0);
  std::vector<win::HANDLE> own(threads, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // Half of the threads use the shared handle, the others one of their own.
    own[t] = t % 2 == 1 ? win::CreateSemaphoreA(nullptr, 0, maximum, "Threads") : 0;
    workers.emplace_back([handle = own[t] != 0 ? own[t] : shared] {
      // Each round leaves one post more on the handle.
      for (int i = 0; i < rounds; ++i) {
        win::ReleaseSemaphore(handle, 2, nullptr);
        win::WaitForSingleObject(handle, 0);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  const win::HANDLE observer = win::CreateSemaphoreA(nullptr, 0, maximum, "Threads");
  win::LONG previous = -1;
  ASSERT_TRUE(win::ReleaseSemaphore(observer, 1, &previous));
  EXPECT_EQ(previous, threads * rounds);
  for (const win::HANDLE handle : own) {
    if (handle != 0) win::CloseHandle(handle);
  }
  int taken = 0;
  while (win::WaitForSingleObject(shared, 0) == win::WAIT_OBJECT_0) ++taken;
  EXPECT_EQ(taken, threads / 2 * rounds);
  win::CloseHandle(observer);
  win::CloseHandle(shared);
  win::SetSemaphoreFolder("");
}

}  // namespace
}  // namespace disktest
