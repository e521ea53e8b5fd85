// The count of running instances in the posts that all of them share: 1 means one counted
// instance, 2 two or more.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"
#include "platform/instance_posts.h"

namespace disktest {

inline constexpr const char* InstancePostsName = "QX_DiskTest_Semap";
inline constexpr std::int32_t InstanceCountMaximum = 2;

struct InstanceCount {
  std::optional<platform::InstancePosts> posts;  // none when the posts could not be had
  bool accepted = false;  // whether this instance's post was accepted
  // Why this instance could not be counted: no posts, or no room for its post anywhere. A post
  // refused because two are counted is no error.
  std::optional<platform::PostsError> error;
};

// At program start: opens the posts in host's folders and adds this instance, which is refused
// once two are counted. When this fails the instance is hidden from every restart step, and the
// programs do not run. The count is taken back when the posts go.
InstanceCount CountInstance(platform::Host& host);

// Counts the program, in host's posts, from its construction to its end.
class CountedInstance {
 public:
  explicit CountedInstance(platform::Host& host) : count_(CountInstance(host)) {}
  CountedInstance(const CountedInstance&) = delete;
  CountedInstance& operator=(const CountedInstance&) = delete;

  const InstanceCount& Count() const { return count_; }

 private:
  InstanceCount count_;
};

}  // namespace disktest
