// Threads that share one owner's posts, or hold posts of their own, never lose a post.
#include "platform/instance_posts.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "scratch_dir.h"

namespace disktest {
namespace {

using platform::InstancePosts;

InstancePosts Opened(const testing::ScratchDir& dir, std::int32_t maximum) {
  return std::get<InstancePosts>(InstancePosts::Open({dir.Path().string()}, "Threads", maximum));
}

TEST(InstancePostsThreads, PostsAndTakesFromManyThreadsAllCount) {
  testing::ScratchDir dir;
  constexpr int threads = 4;
  constexpr int rounds = 50;
  constexpr std::int32_t maximum = 1000;
  std::optional<InstancePosts> shared = Opened(dir, maximum);
  std::vector<std::optional<InstancePosts>> own(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // Half of the threads use the shared posts, the others posts of their own.
    if (t % 2 == 1) own[t] = Opened(dir, maximum);
    workers.emplace_back([&posts = own[t] ? *own[t] : *shared] {
      // Each round leaves one post more with the owner.
      for (int i = 0; i < rounds; ++i) {
        posts.Post(2);
        posts.TakeBack();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  InstancePosts observer = Opened(dir, maximum);
  const platform::PostResult previous = observer.Post();
  ASSERT_TRUE(std::holds_alternative<std::int32_t>(previous));
  EXPECT_EQ(std::get<std::int32_t>(previous), threads * rounds);
  own.clear();
  int taken = 0;
  while (shared->TakeBack()) ++taken;
  EXPECT_EQ(taken, threads / 2 * rounds);
}

}  // namespace
}  // namespace disktest
