// Threads that share one semaphore handle, or hold handles of their own, never lose a change of
// the count.
#include "named_semaphore.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "win_api.h"

namespace disktest {
namespace {

TEST(NamedSemaphoreThreads, ReleasesAndTakesFromManyThreadsAllCount) {
  testing::ScratchDir dir;
  win::SetSemaphoreFolder(dir.Path());
  constexpr int threads = 4;
  constexpr int rounds = 300;
  const win::HANDLE shared = win::CreateSemaphoreA(nullptr, 0, 100000, "Threads");
  ASSERT_NE(shared, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, shared] {
      // Half of the threads use the shared handle, the others one of their own.
      const bool own = t % 2 == 1;
      const win::HANDLE handle =
          own ? win::CreateSemaphoreA(nullptr, 0, 100000, "Threads") : shared;
      for (int i = 0; i < rounds; ++i) {
        win::ReleaseSemaphore(handle, 2, nullptr);
        win::WaitForSingleObject(handle, 0);
      }
      if (own) win::CloseHandle(handle);
    });
  }
  for (std::thread& worker : workers) worker.join();
  int taken = 0;
  while (win::WaitForSingleObject(shared, 0) == win::WAIT_OBJECT_0) ++taken;
  EXPECT_EQ(taken, threads * rounds);
  win::CloseHandle(shared);
  win::SetSemaphoreFolder("");
}

}  // namespace
}  // namespace disktest
